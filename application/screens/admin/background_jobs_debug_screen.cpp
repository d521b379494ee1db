/*
 * Loads the background job history and shows it as cards grouped by category. The constructor
 * builds a stack of loading, failed, empty and jobs pages, then starts refresh(), which fetches
 * the JSON, has parseBackgroundJobs() turn it into records and lets showJobs() rebuild the list
 * from them. Loads can overlap, and generation_ decides which of them may still change the page
 * once its answer is in. For a viewer who is not an admin the constructor stops early, and dash_
 * keeps refresh() from doing anything.
 */
#include "application/screens/admin/background_jobs_debug_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <glib.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_io.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

using nlohmann::json;

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The class names are shared with text(), pill() and showJobs(), so a rename has to happen in both
// places. The pill's colours are absent because they depend on the status and are set per label.
void installJobStyles() {
  installStyleSheetOnce(R"css(
    .jobs-note { font-size: 13px; color: alpha(@theme_fg_color, 0.6); }
    .jobs-failed { color: #E57373; }
    .jobs-section { font-size: 11px; font-weight: 700; letter-spacing: 1.5px; color: #8A7FC0; margin-top: 8px; margin-bottom: 6px; }
    .jobs-card { border-radius: 16px; background-color: alpha(currentColor, 0.05);
                 border: 1px solid alpha(#7C6FF0, 0.15); }
    .jobs-name { font-size: 15px; font-weight: 600; }
    .jobs-muted { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }
    .jobs-summary { font-size: 13px; }
    .jobs-toggle { font-size: 12px; color: #7C6FF0; }
    .jobs-pill { font-size: 11px; font-weight: 700; border-radius: 8px; padding: 2px 8px; }
  )css");
}

// Six digits with leading zeros make a CSS colour: 0x5CCBB4 becomes #5CCBB4. The buffer fits
// exactly, seven characters and the closing zero, and the mask keeps a larger number from needing
// more.
std::string hex(unsigned rgb) {
  char buf[8];
  g_snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
  return buf;
}

// A text field: absent or null is none; another type makes the record unreadable.
std::optional<std::string> optText(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  // get() throws on a value that is not a string, and parseBackgroundJobs() relies on that to drop
  // the record.
  return it->get<std::string>();
}

BackgroundJobRunEntry runOf(const json& o, Timestamp now) {
  BackgroundJobRunEntry r;
  r.id = optText(o, "id").value_or("");
  // Set first, so that a start that is absent or does not parse leaves the load time in place. A
  // start that is not a string still throws out of optText().
  r.startedAt = now;
  if (const auto at = optText(o, "startedAt"))
    if (const auto t = parseIsoTimeInRange(*at)) r.startedAt = *t;
  r.status = optText(o, "status").value_or("unknown");
  r.summary = optText(o, "summary");
  r.detail = optText(o, "detail");
  return r;
}

// An absent time stands for a job without a last run; a run itself always carries one, since
// runOf() falls back to the load time.
std::string formatWhen(const std::optional<Timestamp>& t, bool hu) {
  if (!t) return tr(hu, "Never", "Még nem futott");
  const std::string locale = hu ? "hu" : "en";
  return (hu ? formatDatePattern(*t, "yMMMd", locale) : formatDatePattern(*t, "MMM d, y", locale)) + " " +
         formatDatePattern(*t, "Hm", locale);
}

Gtk::Label* text(const std::string& s, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  l->set_line_wrap(true);
  // With wrapping on, a natural width of one character lets the label take the width its parent
  // gives it, so a long summary breaks into lines instead of widening the page.
  l->set_max_width_chars(1);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

Gtk::Widget* pill(const std::string& status) {
  auto* l = Gtk::make_managed<Gtk::Label>(status);
  l->get_style_context()->add_class("jobs-pill");
  const std::string c = hex(backgroundJobStatusColor(status));
  // A provider added to one label's style context styles that label alone, so pills of different
  // statuses can stand side by side. For "error" the text is #E57373 on the same colour at 12
  // percent.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("label { color: " + c + "; background-color: alpha(" + c + ", 0.12); }");
  l->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  l->set_valign(Gtk::ALIGN_START);
  return l;
}

Gtk::Widget* dot(const std::string& status) {
  auto* d = Gtk::make_managed<Gtk::DrawingArea>();
  d->set_size_request(6, 6);
  d->set_valign(Gtk::ALIGN_CENTER);
  // The colour is worked out now and copied into the handler, which runs at later draws, when the
  // status reference may no longer be valid.
  const unsigned rgb = backgroundJobStatusColor(status);
  d->signal_draw().connect([rgb](const Cairo::RefPtr<Cairo::Context>& cr) {
    // Each byte is shifted down and scaled to 0..1: 0x5CCBB4 gives 92, 203 and 180, about 0.36,
    // 0.80 and 0.71.
    cr->set_source_rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cr->arc(3, 3, 3, 0, 2 * G_PI);
    cr->fill();
    return true;
  });
  return d;
}

}  // namespace

std::vector<BackgroundJobCatalogItem> parseBackgroundJobs(const json& body, Timestamp now) {
  std::vector<BackgroundJobCatalogItem> out;
  // A body of another shape gives an empty list rather than an exception, so refresh() then shows
  // the "empty" page and not "failed".
  if (!body.is_object()) return out;
  const auto it = body.find("jobs");
  if (it == body.end() || !it->is_array()) return out;
  for (const auto& o : *it) {
    if (!o.is_object()) continue;
    try {
      BackgroundJobCatalogItem job;
      job.displayName = optText(o, "displayName").value_or("");
      job.category = optText(o, "category").value_or("cron");
      job.schedule = optText(o, "schedule");
      // Anything but an object here counts as no last run, while a recentRuns that is neither null
      // nor a list costs the whole job. Single entries of that list that are not objects are just
      // passed over.
      if (const auto last = o.find("lastRun"); last != o.end() && last->is_object()) job.lastRun = runOf(*last, now);
      if (const auto recent = o.find("recentRuns"); recent != o.end() && !recent->is_null()) {
        if (!recent->is_array()) throw std::runtime_error("recentRuns is not a list");
        for (const auto& r : *recent)
          if (r.is_object()) job.recentRuns.push_back(runOf(r, now));
      }
      // Reached only when all the fields were read, so a half-filled job does not get into the
      // list.
      out.push_back(std::move(job));
    } catch (const std::exception& e) {
      // One damaged record costs only itself.
      g_message("BackgroundJobs: a job was skipped: %s", e.what());
    }
  }
  return out;
}

// The match is exact and case-sensitive; any other word, including the "unknown" that runOf()
// fills in, gets the last colour.
unsigned backgroundJobStatusColor(const std::string& status) {
  if (status == "success") return 0x5CCBB4;
  if (status == "partial") return 0xFFB74D;
  if (status == "error") return 0xE57373;
  if (status == "running") return 0x6FB1F0;
  return 0x9A93B5;
}

BackgroundJobsDebugScreen::BackgroundJobsDebugScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installJobStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  // Read once and kept, so cards rebuilt by a later refresh() stay in the same language as the
  // title and the fixed pages.
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = tr(hu, "Background jobs", "Háttérfeladatok");
  // Nothing is asked of the server for anyone but an admin.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  // From here on the viewer is an admin. The names given to the pages of body_ are the values
  // state() returns, and refresh() and showJobs() switch by them.
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_START);
  loader->set_margin_top(120);
  body_.add(*loader, "loading");
  auto* failed = text(tr(hu, "Could not load background job history.", "Nem sikerült betölteni a háttérfeladat-naplót."),
                      "jobs-failed");
  failed->set_margin_start(24);
  failed->set_margin_end(24);
  failed->set_margin_top(24);
  failed->set_valign(Gtk::ALIGN_START);
  body_.add(*failed, "failed");
  auto* empty = text(tr(hu, "No job history yet. Runs will appear here after the server executes them.",
                        "Még nincs feladat-napló. A futások megjelennek, amint a szerver lefuttatja őket."),
                     "jobs-muted");
  empty->set_margin_start(24);
  empty->set_margin_end(24);
  empty->set_margin_top(24);
  empty->set_valign(Gtk::ALIGN_START);
  body_.add(*empty, "empty");
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(12);
  list_.set_margin_bottom(24);
  body_.add(list_, "jobs");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(body_);
  auto* refresher = Gtk::make_managed<VantrelRefreshIndicator>([this] { return refresh(); }, *scroller);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(title, *refresher);
  refreshButton_ = Gtk::make_managed<Gtk::Button>();
  refreshButton_->set_relief(Gtk::RELIEF_NONE);
  refreshButton_->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refreshButton_->set_tooltip_text(tr(hu, "Refresh", "Frissítés"));
  // The click goes through the indicator, so the button and the pull share one path into
  // refresh().
  refreshButton_->signal_clicked().connect([refresher] { refresher->refresh(); });
  scaffold->addBarAction(*refreshButton_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // A GtkStack switches only to a child that is itself visible, so everything is shown before the
  // first page is chosen.
  show_all();
  body_.set_visible_child("loading");
  // The constructor cannot wait for this first load: the task is detached, and its outcome shows
  // through body_.
  refresh().detach();
}

BackgroundJobsDebugScreen::~BackgroundJobsDebugScreen() = default;

Gtk::Widget* BackgroundJobsDebugScreen::cardOf(const std::string& displayName) const {
  const auto it = cards_.find(displayName);
  return it == cards_.end() ? nullptr : it->second;
}

platform::Task<void> BackgroundJobsDebugScreen::refresh() {
  if (dash_) co_return;
  // Each load takes the next number and compares it after the wait. If load 1 is still pending
  // when load 2 starts, generation_ is 2, so load 1 finds 1 != 2 and drops its jobs or its failure
  // without touching the page.
  const int generation = ++generation_;
  body_.set_visible_child("loading");
  auto api = appProviderContainer().read(apiProvider);
  // Stays false when there is no API client or the request throws; both end on the "failed" page.
  bool ok = false;
  std::vector<BackgroundJobCatalogItem> jobs;
  try {
    if (api) {
      auto loading = apiGet(*api, "/api/admin/background-jobs");
      // The guard ties the wait to lifetime_: if the screen is destroyed meanwhile, OwnerGone
      // comes out here instead of the answer.
      const auto res = co_await platform::guarded(lifetime_, std::move(loading));
      jobs = parseBackgroundJobs(res.data, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
      ok = true;
    }
  } catch (const platform::OwnerGone&) {
    // Passed on so that the code below, which uses members, does not run for a screen that is
    // gone.
    throw;
  } catch (const std::exception&) {
  }
  if (generation != generation_) co_return;  // a newer load shows instead
  if (!ok) {
    body_.set_visible_child("failed");
    co_return;
  }
  // Only a successful and current load gets here; after a failure jobs_ and cards_ keep what the
  // last good load put there.
  jobs_ = std::move(jobs);
  showJobs();
}

// Rebuilds the whole list from jobs_, so a run history the user had opened is closed again after a
// refresh.
void BackgroundJobsDebugScreen::showJobs() {
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // The map holds plain pointers to the cards just deleted, so it is emptied before the early
  // return; with no jobs, cardOf() then gives null for any name.
  cards_.clear();
  if (jobs_.empty()) {
    body_.set_visible_child("empty");
    return;
  }
  const bool hu = hu_;
  list_.pack_start(*text(tr(hu,
                            "Last run times for scheduled crons and Orlaine Brennic Vetrane writes (walk distance, weight). "
                            "Blood test interpretations run once about an hour after a new test, or on demand. Pull to refresh.",
                            "Ütemezett cronok és Orlaine Brennic Vetrane-írások (séta, súly) utolsó futásai. A "
                            "vérvizsgálat-értelmezés kb. 1 órával az új lelet után fut le egyszer, vagy kérésre. Húzd le a "
                            "frissítéshez."),
                         "jobs-note"),
                   Gtk::PACK_SHRINK);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 16);
  list_.pack_start(*gap, Gtk::PACK_SHRINK);
  // The order here is the order on the page. A category must match one of these keys exactly for
  // its jobs to get a card; a job sent without one was given "cron" by the parser and lands in the
  // first section.
  const std::pair<const char*, std::pair<const char*, const char*>> sections[] = {
      {"cron", {"Scheduled crons", "Ütemezett cronok"}},
      {"scheduler", {"Background schedulers", "Háttér ütemezők"}},
      {"orlaine", {"Orlaine database writes", "Orlaine adatbázis írások"}},
  };
  for (const auto& [category, titles] : sections) {
    bool header = false;
    for (const auto& job : jobs_) {
      if (job.category != category) continue;
      // The heading is added with the first matching job, so a section without jobs leaves no
      // heading behind.
      if (!header) {
        std::string t = hu ? titles.second : titles.first;
        // Works on whole UTF-8 characters, so accented letters change too: "Háttér" becomes
        // "HÁTTÉR". The result is newly allocated, and it can be freed after text() because the
        // label holds its own copy.
        gchar* upper = g_utf8_strup(t.c_str(), -1);
        list_.pack_start(*text(upper, "jobs-section"), Gtk::PACK_SHRINK);
        g_free(upper);
        header = true;
      }
      // A Gtk::Box has no window of its own to receive clicks, so the card is an event box around
      // the column.
      auto* card = Gtk::make_managed<Gtk::EventBox>();
      card->get_style_context()->add_class("jobs-card");
      card->set_name("jobs-card-" + job.displayName);
      card->set_margin_bottom(10);
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      // An event box draws no padding of its own: the column keeps the card's inset.
      col->set_margin_start(14);
      col->set_margin_end(14);
      col->set_margin_top(14);
      col->set_margin_bottom(14);
      auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      names->pack_start(*text(job.displayName, "jobs-name"), Gtk::PACK_SHRINK);
      if (job.schedule && !job.schedule->empty()) names->pack_start(*text(*job.schedule, "jobs-muted"), Gtk::PACK_SHRINK);
      top->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
      // A job without a last run gets no pill, and its time line reads "Never".
      if (job.lastRun) top->pack_end(*pill(job.lastRun->status), Gtk::PACK_SHRINK);
      col->pack_start(*top, Gtk::PACK_SHRINK);
      auto* when = text(tr(hu, "Last run: ", "Utolsó futás: ") +
                            formatWhen(job.lastRun ? std::optional<Timestamp>(job.lastRun->startedAt) : std::nullopt, hu),
                        "jobs-muted");
      when->set_margin_top(6);
      col->pack_start(*when, Gtk::PACK_SHRINK);
      if (job.lastRun && job.lastRun->summary && !job.lastRun->summary->empty())
        col->pack_start(*text(*job.lastRun->summary, "jobs-summary"), Gtk::PACK_SHRINK);
      if (job.lastRun && job.lastRun->detail && !job.lastRun->detail->empty())
        col->pack_start(*text(*job.lastRun->detail, "jobs-muted"), Gtk::PACK_SHRINK);
      // The history starts at entry 1, so the toggle appears only from two entries on; three
      // recent runs give two lines. Entry 0 is taken to be the last run shown above.
      if (job.recentRuns.size() >= 2) {
        auto* toggle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        auto* toggleText = Gtk::make_managed<Gtk::Label>(tr(hu, "Show recent runs", "Korábbi futások"));
        toggleText->get_style_context()->add_class("jobs-toggle");
        auto* chevron = Gtk::make_managed<Gtk::Image>("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
        toggle->pack_start(*toggleText, Gtk::PACK_SHRINK);
        toggle->pack_start(*chevron, Gtk::PACK_SHRINK);
        toggle->set_margin_top(4);
        col->pack_start(*toggle, Gtk::PACK_SHRINK);
        auto* runs = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        runs->set_margin_top(4);
        for (std::size_t i = 1; i < job.recentRuns.size(); ++i) {
          const auto& r = job.recentRuns[i];
          auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
          line->pack_start(*dot(r.status), Gtk::PACK_SHRINK);
          auto* lineTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
          lineTexts->pack_start(*text(formatWhen(r.startedAt, hu) + " \u00b7 " + r.status, "jobs-muted"), Gtk::PACK_SHRINK);
          if (r.summary && !r.summary->empty()) lineTexts->pack_start(*text(*r.summary, "jobs-muted"), Gtk::PACK_SHRINK);
          line->pack_start(*lineTexts, Gtk::PACK_EXPAND_WIDGET);
          runs->pack_start(*line, Gtk::PACK_SHRINK);
        }
        // Keeps the final list_.show_all() from opening the history. show_all() does not descend
        // into a box marked this way, so its lines are shown one by one here, and set_visible() on
        // the box is then enough.
        runs->set_no_show_all(true);
        runs->foreach([](Gtk::Widget& w) { w.show_all(); });
        col->pack_start(*runs, Gtk::PACK_SHRINK);
        card->add_events(Gdk::BUTTON_RELEASE_MASK);
        // The captured pointers lead to widgets inside this same card, and hu is copied because
        // the handler outlives showJobs(). Only the primary button toggles; for the others false
        // lets the event travel on.
        card->signal_button_release_event().connect([runs, toggleText, chevron, hu](GdkEventButton* e) {
          if (e->button != 1) return false;
          const bool open = !runs->get_visible();
          runs->set_visible(open);
          toggleText->set_text(open ? tr(hu, "Hide recent runs", "Korábbi futások elrejtése")
                                    : tr(hu, "Show recent runs", "Korábbi futások"));
          chevron->set_from_icon_name(open ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_MENU);
          return true;
        });
      }
      card->add(*col);
      list_.pack_start(*card, Gtk::PACK_SHRINK);
      // When jobs share a display name the map keeps the last card, though each of them is on the
      // page.
      cards_[job.displayName] = card;
    }
  }
  // New widgets start hidden, so the cards are shown before the stack turns to them.
  list_.show_all();
  body_.set_visible_child("jobs");
}

}  // namespace vantrel
