/*
 * Shows administrators the server's log of Orlaine replies as a list of expandable cards, and lets
 * them reload or clear it. The provider fetches the JSON and the parser turns it into
 * OrlaineDebugLog values, failing the whole load on one malformed entry. The page listens to that
 * provider and redraws in show(), which switches one stack between loading, failed, empty and
 * logs. Refreshing and clearing don't touch the cards themselves: both invalidate the provider and
 * let the listener bring the new state back. For anyone else the constructor stops early and the
 * page fetches nothing.
 */
#include "application/screens/assistant/orlaine_debug_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <glib.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/models/common/parse_error.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"

namespace vantrel {

namespace orlaine_debug_screen {

using nlohmann::json;

std::string debugPick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

void installDebugStyles() {
  installStyleSheetOnce(R"css(
    .orlaine-debug-card { border-radius: 14px; }
    .orlaine-debug-title { font-weight: 600; }
    .orlaine-debug-subtitle { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }
    .orlaine-debug-row { font-size: 12px; color: alpha(@theme_fg_color, 0.85); }
    .orlaine-debug-error { font-size: 12px; color: #D32F2F; }
    .orlaine-debug-block { font-size: 12px; border-radius: 8px; padding: 8px; background-color: alpha(currentColor, 0.06); }
    .orlaine-debug-chip { font-size: 12px; color: #B86E00; background-color: alpha(#FF9500, 0.15); border-radius: 8px; padding: 4px 8px; }
    .orlaine-debug-phase { font-family: monospace; font-size: 11px; }
    .orlaine-debug-centre { color: alpha(@theme_fg_color, 0.6); }
  )css");
}

// Each field check below fails through here, so an error names the key it came from. Being
// noreturn, it lets callers use the iterator or optional right after the check without another
// branch.
[[noreturn]] void debugBadField(const std::string& key, const std::string& reason,
                           ParseError::Kind kind = ParseError::Kind::type) {
  throw ParseError(kind, "OrlaineDebugLog", key, reason);
}

// The reference points into o and lives only as long as o does. Empty text passes; only a missing
// key, null or another type fails.
const std::string& debugRequiredText(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) debugBadField(key, "missing or no text");
  return it->get_ref<const std::string&>();
}

// Two different failures: a missing or non-text value is reported as a type error by
// debugRequiredText, while text that can't be read as a time in range is a format error.
Timestamp debugRequiredTime(const json& o, const char* key) {
  const auto t = parseIsoTimeInRange(debugRequiredText(o, key));
  if (!t) debugBadField(key, "no time", ParseError::Kind::format);
  return *t;
}

// Absent or null is none; a value of another type fails the entry.
template <class T>
std::optional<T> debugOptional(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) debugBadField(key, "no text");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) debugBadField(key, "no flag");
  } else {
    // Numbers with a fraction part in the JSON are refused even when whole: 1500 passes, 1500.0 is
    // a float and fails.
    if (!it->is_number_integer() && !it->is_number_unsigned()) debugBadField(key, "no whole number");
  }
  return it->get<T>();
}

// Absent or null gives a shared empty array, so callers can loop over the result without a check.
// It is static because the function returns a reference.
const json& debugOptionalList(const json& o, const char* key) {
  static const json kEmpty = json::array();
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return kEmpty;
  if (!it->is_array()) debugBadField(key, "no list");
  return *it;
}

std::string debugLocale(bool hu) { return hu ? "hu" : "en"; }

// With markup set, s is parsed as Pango markup, so the caller must escape whatever comes from the
// server; without it, s is shown literally.
Gtk::Label* debugLine(const std::string& s, const char* cls, bool markup = false) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  if (markup) l->set_markup(s);
  else l->set_text(s);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A natural width of one character keeps long text from widening the page; the label wraps
  // within whatever width its parent gives it.
  l->set_max_width_chars(1);
  l->set_selectable(true);
  l->get_style_context()->add_class(cls);
  return l;
}

// "Label: value" with the label in semi-bold.
Gtk::Label* debugRow(const std::string& label, const std::string& value, const char* cls = "orlaine-debug-row") {
  // Label and value are both escaped, since a raw "<" or "&" in an error or tool name would make
  // the markup invalid.
  return debugLine("<span weight=\"600\">" + Glib::Markup::escape_text(label) + ": </span>" + Glib::Markup::escape_text(value),
              cls, true);
}

Gtk::Widget* debugBlock(const std::string& label, const std::string& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->pack_start(*debugLine("<span weight=\"600\">" + Glib::Markup::escape_text(label) + "</span>", "orlaine-debug-row", true),
                  Gtk::PACK_SHRINK);
  // The text goes in as plain text, so a raw reply full of angle brackets appears as it was
  // received.
  box->pack_start(*debugLine(text, "orlaine-debug-block"), Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* debugStatusDot(std::uint32_t argb) {
  auto* d = Gtk::make_managed<Gtk::DrawingArea>();
  d->set_size_request(10, 10);
  d->set_valign(Gtk::ALIGN_CENTER);
  d->signal_draw().connect([argb](const Cairo::RefPtr<Cairo::Context>& cr) {
    // Splits the colour into bytes and scales each to 0..1; the alpha byte is ignored. For
    // 0xFF34C759 that is 52, 199 and 89, or about 0.20, 0.78 and 0.35.
    cr->set_source_rgb(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
    cr->arc(5, 5, 5, 0, 2 * G_PI);
    cr->fill();
    return true;
  });
  return d;
}

// Placed 120 pixels below the top by default. The constructor overrides both the alignment and the
// margin for the failure text.
Gtk::Label* debugCentred(const std::string& s) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_line_wrap(true);
  l->set_max_width_chars(1);
  l->set_halign(Gtk::ALIGN_FILL);
  l->set_valign(Gtk::ALIGN_START);
  l->set_margin_top(120);
  l->set_margin_start(24);
  l->set_margin_end(24);
  l->get_style_context()->add_class("orlaine-debug-centre");
  return l;
}

// The client is taken by value so that the coroutine itself holds it across the await; apiGet only
// receives a reference. A null client becomes an error, which show() then presents like a failed
// request.
platform::Task<std::vector<OrlaineDebugLog>> loadDebugLogs(std::shared_ptr<ApiClient> api) {
  if (!api) throw StateError("Not signed in");
  auto res = co_await apiGet(*api, "/api/orlaine/debug/logs?limit=80");
  co_return parseOrlaineDebugLogs(res.data);
}

}  // namespace orlaine_debug_screen

using namespace orlaine_debug_screen;

// Copies what it needs out of the JSON, so the log outlives the response. Required fields throw
// when absent, while optional ones either get a default here or stay empty, so that the page can
// leave their row out.
OrlaineDebugLog OrlaineDebugLog::fromJson(const json& o) {
  if (!o.is_object()) debugBadField("logs", "an entry is no object");
  OrlaineDebugLog log;
  log.id = debugRequiredText(o, "id");
  log.at = debugRequiredTime(o, "at");
  debugRequiredText(o, "conversationId");  // required, not kept
  log.triggerMessageId = debugRequiredText(o, "triggerMessageId");
  log.triggerType = debugOptional<std::string>(o, "triggerType").value_or("text");
  log.triggerPreview = debugOptional<std::string>(o, "triggerPreview").value_or("");
  log.status = debugOptional<std::string>(o, "status").value_or("unknown");
  log.skipReason = debugOptional<std::string>(o, "skipReason");
  log.durationMs = debugOptional<std::int64_t>(o, "durationMs");
  log.toolRounds = debugOptional<std::int64_t>(o, "toolRounds");
  // A tool entry that isn't text is kept as its JSON form instead of failing the log: the number 7
  // becomes "7".
  for (const auto& t : debugOptionalList(o, "toolsUsed")) log.toolsUsed.push_back(t.is_string() ? t.get<std::string>() : t.dump());
  log.rawAssistant = debugOptional<std::string>(o, "rawAssistant");
  log.replySent = debugOptional<std::string>(o, "replySent");
  log.error = debugOptional<std::string>(o, "error");
  log.concurrent = debugOptional<bool>(o, "concurrent").value_or(false);
  for (const auto& p : debugOptionalList(o, "phases")) {
    if (!p.is_object()) debugBadField("phases", "a phase is no object");
    // Braced initialisation runs left to right, so a phase with several bad fields is reported by
    // its time first, then its label, then its detail.
    log.phases.push_back({debugRequiredTime(p, "at"), debugRequiredText(p, "label"), debugOptional<std::string>(p, "detail")});
  }
  return log;
}

std::vector<OrlaineDebugLog> parseOrlaineDebugLogs(const json& body) {
  // The order of the tests matters: indexing a const JSON object with a key it lacks is undefined,
  // so contains() has to come before body["logs"].
  if (!body.is_object() || !body.contains("logs") || !body["logs"].is_array())
    debugBadField("logs", "missing or no list");
  std::vector<OrlaineDebugLog> out;
  // An exception from one entry leaves the loop and discards those already parsed; there is no
  // partial result.
  for (const auto& o : body["logs"]) out.push_back(OrlaineDebugLog::fromJson(o));
  return out;
}

// A status not listed here is shown as the server sent it. A skipped log without a reason reads
// "Skipped (?)".
std::string orlaineDebugStatusTitle(const OrlaineDebugLog& log, bool hu) {
  if (log.status == "success") return "OK";
  if (log.status == "error") return debugPick(hu, "Failed", "Sikertelen");
  if (log.status == "skipped") return debugPick(hu, "Skipped (", "Kihagyva (") + log.skipReason.value_or("?") + ")";
  if (log.status == "in_progress") return debugPick(hu, "In progress\u2026", "Folyamatban\u2026");
  return log.status;
}

// Uses the same status words as orlaineDebugStatusTitle, so a new status needs a line in both.
// Others, including the "unknown" that fromJson fills in, get the last colour.
std::uint32_t orlaineDebugStatusColor(const std::string& status) {
  if (status == "success") return 0xFF34C759;
  if (status == "error") return 0xFFFF3B30;
  if (status == "skipped") return 0xFFFF9500;
  if (status == "in_progress") return 0xFF007AFF;
  return 0xFF8E8E93;
}

std::string orlaineDebugSubtitle(const OrlaineDebugLog& log, bool hu) {
  const std::string locale = debugLocale(hu);
  std::string duration = "\u2014";
  // Tests for presence, not for a non-zero value: 0 gives "0.0s", 1530 gives "1.5s", and an absent
  // duration keeps the dash.
  if (log.durationMs) {
    char buf[32];
    g_snprintf(buf, sizeof buf, "%.1f", static_cast<double>(*log.durationMs) / 1000.0);
    // The printf family uses the decimal sign of the C locale, which may be a comma; this makes
    // the output the same in both languages.
    for (char* c = buf; *c; ++c)
      if (*c == ',') *c = '.';
    duration = std::string(buf) + "s";
  }
  return formatDatePattern(log.at, "MMMd", locale) + " " + formatDatePattern(log.at, "Hm", locale) + " \u00b7 " + duration +
         " \u00b7 " + debugPick(hu, "trigger", "kiváltó") + ": " + log.triggerPreview;
}

// Both readers of this provider are in the page: the listener set up in the constructor and
// show(). Invalidating it is the page's one way to ask for fresh logs.
const platform::state::FutureProvider<std::vector<OrlaineDebugLog>> orlaineDebugLogsProvider(
    [](platform::state::Ref& ref) { return loadDebugLogs(ref.read(apiClientInputProvider)); },
    {.autoDispose = true, .name = "orlaineDebugLogs", .scope = platform::state::Scope::session});

OrlaineDebugScreen::OrlaineDebugScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installDebugStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  // Read once and kept, so that cards and dialogs built later use the same language as the title
  // and buttons.
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = debugPick(hu, "Orlaine raw responses", "Orlaine nyers válaszok");
  // A non-null result means the gate has filled the page. Returning here leaves failure_, clear_
  // and refresh_ unset and no listener registered, which is why show() tests dash_ and
  // failureText() tests its label.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  // The names given to these four children are the ones show() passes to set_visible_child; change
  // them together.
  body_.add(*loader, "loading");
  failure_ = debugCentred("");
  failure_->set_valign(Gtk::ALIGN_CENTER);
  failure_->set_margin_top(0);
  body_.add(*failure_, "failed");
  body_.add(*debugCentred(debugPick(hu, "No Orlaine activity logged yet.\nSend Orlaine a message, then refresh.",
                          "Még nincs naplózott Orlaine aktivitás.\nKüldj üzenetet Orlainének, majd frissíts.")),
            "empty");
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(12);
  list_.set_margin_bottom(24);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // No sideways scrolling, so the list gets the page's width and the labels wrap to it.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(list_);
  // The task finishes as soon as the provider is invalidated and doesn't wait for the new logs;
  // they arrive through the listener.
  auto* refresher = Gtk::make_managed<VantrelRefreshIndicator>([this]() -> platform::Task<void> {
    scope_.container().invalidate(orlaineDebugLogsProvider);
    co_return;
  }, *scroller);
  body_.add(*refresher, "logs");
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(title, body_);
  clear_ = Gtk::make_managed<Gtk::Button>();
  clear_->set_relief(Gtk::RELIEF_NONE);
  clear_->set_image_from_icon_name("edit-clear-all-symbolic", Gtk::ICON_SIZE_BUTTON);
  clear_->set_tooltip_text(debugPick(hu, "Clear logs", "Naplók törlése"));
  clear_->set_name("orlaine-debug-clear");
  // Nobody awaits the detached task, so clearLogs() has to report its own failures and cope with
  // the page closing meanwhile.
  clear_->signal_clicked().connect([this] { clearLogs().detach(); });
  scaffold->addBarAction(*clear_);
  refresh_ = Gtk::make_managed<Gtk::Button>();
  refresh_->set_relief(Gtk::RELIEF_NONE);
  refresh_->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refresh_->set_tooltip_text(debugPick(hu, "Refresh", "Frissítés"));
  refresh_->set_name("orlaine-debug-refresh");
  refresh_->signal_clicked().connect([this] { scope_.container().invalidate(orlaineDebugLogsProvider); });
  scaffold->addBarAction(*refresh_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // Must precede show(): a stack only switches to a child that is itself visible.
  show_all();
  // Watching fetches; the page's end drops the entries, so each opening fetches afresh.
  scope_.listen(orlaineDebugLogsProvider, [this](const auto*, const auto&) { show(); }, false);
  // Draws the current state directly; later changes come through the listener.
  show();
}

// Defined here, where desktop_back.h is included, because the unique_ptr in back_ needs the
// complete type to delete it.
OrlaineDebugScreen::~OrlaineDebugScreen() = default;

// Gives the text last written by show(), which doesn't clear it when a later load succeeds. It is
// empty if no load has failed or the gate replaced the page.
std::string OrlaineDebugScreen::failureText() const { return failure_ ? std::string(failure_->get_text()) : std::string(); }

// Returns null for an unknown id. The pointer must not be kept, since the next show() with logs to
// draw deletes the cards.
Gtk::EventBox* OrlaineDebugScreen::cardOf(const std::string& id) const {
  const auto it = cards_.find(id);
  return it == cards_.end() ? nullptr : it->second.head;
}

// Reads the widget's own visibility instead of a separate flag, so it can't drift from what the
// click handler did.
bool OrlaineDebugScreen::expanded(const std::string& id) const {
  const auto it = cards_.find(id);
  return it != cards_.end() && it->second.details->get_visible();
}

// Picks the stack child for the provider's state and, when there are logs, rebuilds the list from
// scratch. The rebuild collapses cards the user had opened.
void OrlaineDebugScreen::show() {
  if (dash_) return;
  const auto& v = scope_.read(orlaineDebugLogsProvider);
  // Loading counts only while there is no earlier value; during a refresh that still has one, the
  // old logs stay on screen.
  if (v.isLoading() && !v.valueOrNull()) {
    body_.set_visible_child("loading");
    return;
  }
  // Tested before the value, so an error replaces the list even if older logs are still held.
  if (v.hasError()) {
    failure_->set_text(apiErrorMessage(v.errorOrNull()));
    body_.set_visible_child("failed");
    return;
  }
  const auto* logs = v.valueOrNull();
  if (!logs || logs->empty()) {
    // A null pointer means no value yet, while a list without entries means the server has nothing
    // logged.
    body_.set_visible_child(logs ? "empty" : "loading");
    return;
  }
  // get_children() returns a separate vector, so removing children inside the loop doesn't disturb
  // it.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // The map holds raw pointers into the cards just deleted, so it is emptied before new ones are
  // entered.
  cards_.clear();
  const bool hu = hu_;
  for (const auto& log : *logs) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->get_style_context()->add_class("settings-surface");
    card->get_style_context()->add_class("orlaine-debug-card");
    card->set_name("orlaine-debug-" + log.id);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    head->pack_start(*debugStatusDot(orlaineDebugStatusColor(log.status)), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* titleLabel = Gtk::make_managed<Gtk::Label>(orlaineDebugStatusTitle(log, hu));
    titleLabel->set_xalign(0);
    titleLabel->get_style_context()->add_class("orlaine-debug-title");
    auto* subtitle = Gtk::make_managed<Gtk::Label>(orlaineDebugSubtitle(log, hu));
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The two-line limit takes effect only with wrapping and ellipsizing both on. A long trigger
    // preview is cut here so that collapsed cards stay short.
    subtitle->set_lines(2);
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->set_max_width_chars(1);
    subtitle->get_style_context()->add_class("orlaine-debug-subtitle");
    texts->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
    head->pack_start(*chevron, Gtk::PACK_SHRINK);
    head->set_margin_start(12);
    head->set_margin_end(12);
    head->set_margin_top(10);
    head->set_margin_bottom(10);
    // A plain box has no window of its own to receive clicks. Only the head is wrapped, so
    // selecting text in the details doesn't fold the card.
    auto* headBox = Gtk::make_managed<Gtk::EventBox>();
    headBox->add(*head);
    card->pack_start(*headBox, Gtk::PACK_SHRINK);

    auto* details = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    details->set_margin_start(12);
    details->set_margin_end(12);
    details->set_margin_bottom(12);
    if (log.concurrent) {
      auto* chip = debugLine(debugPick(hu, "Concurrent \u2014 another reply was already running",
                             "Párhuzamos \u2014 már futott egy másik válasz"),
                        "orlaine-debug-chip");
      chip->set_halign(Gtk::ALIGN_START);
      details->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    details->pack_start(*debugRow(debugPick(hu, "Trigger type", "Kiváltó típus"), log.triggerType), Gtk::PACK_SHRINK);
    details->pack_start(*debugRow(debugPick(hu, "Message id", "Üzenet azonosító"), log.triggerMessageId), Gtk::PACK_SHRINK);
    // Present but zero still gets a row reading 0; only an absent count is left out.
    if (log.toolRounds)
      details->pack_start(*debugRow(debugPick(hu, "LLM rounds", "LLM körök"), std::to_string(*log.toolRounds)), Gtk::PACK_SHRINK);
    if (!log.toolsUsed.empty()) {
      std::string tools;
      for (const auto& t : log.toolsUsed) tools += (tools.empty() ? "" : ", ") + t;
      details->pack_start(*debugRow(debugPick(hu, "Tools", "Eszközök"), tools), Gtk::PACK_SHRINK);
    }
    if (log.error) details->pack_start(*debugRow(debugPick(hu, "Error", "Hiba"), *log.error, "orlaine-debug-error"), Gtk::PACK_SHRINK);
    // Compares two optionals. If the raw response equals the sent reply, only the sent block
    // appears; if they differ, or nothing was sent, the raw one is shown too.
    if (log.rawAssistant && log.rawAssistant != log.replySent)
      details->pack_start(*debugBlock(debugPick(hu, "Raw response", "Nyers válasz"), *log.rawAssistant), Gtk::PACK_SHRINK);
    if (log.replySent)
      details->pack_start(*debugBlock(debugPick(hu, "Sent to chat", "Elküldve a csevegésbe"), *log.replySent), Gtk::PACK_SHRINK);
    if (!log.phases.empty()) {
      details->pack_start(*debugLine("<span weight=\"600\">" + debugPick(hu, "Phases", "Fázisok") + "</span>", "orlaine-debug-row", true),
                          Gtk::PACK_SHRINK);
      // These lines are plain text, so labels and details need no escaping. A phase without a
      // detail ends after its label.
      for (const auto& p : log.phases)
        details->pack_start(*debugLine(formatDatePattern(p.at, "Hms", debugLocale(hu)) + "  " + p.label +
                                      (p.detail ? " \u2014 " + *p.detail : std::string()),
                                  "orlaine-debug-phase"),
                            Gtk::PACK_SHRINK);
    }
    // Cards open collapsed; a tap on the head opens or closes one.
    details->set_no_show_all(true);
    // With no-show-all set, show_all() skips the details and everything in them. The children are
    // therefore shown one by one here, so that the click handler only has to flip the container.
    details->foreach([](Gtk::Widget& w) { w.show_all(); });
    card->pack_start(*details, Gtk::PACK_SHRINK);
    headBox->add_events(Gdk::BUTTON_RELEASE_MASK);
    // Captures two widgets of the same card as headBox, so they go when it goes. Other mouse
    // buttons return false and pass on to further handlers.
    headBox->signal_button_release_event().connect([details, chevron](GdkEventButton* e) {
      if (e->button != 1) return false;
      details->set_visible(!details->get_visible());
      // Runs after the flip, so the icon matches the new state: up while open, down while closed.
      chevron->set_from_icon_name(details->get_visible() ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_MENU);
      return true;
    });
    list_.pack_start(*card, Gtk::PACK_SHRINK);
    // If two logs share an id, both are drawn but the map keeps the later one, which cardOf() and
    // expanded() then report.
    cards_[log.id] = Card{headBox, details};
  }
  // Shows the new cards but not their details, which opted out above.
  list_.show_all();
  body_.set_visible_child("logs");
}

// Asks first, deletes on the server, then reloads. Each await is tied to lifetime_, so the code
// after it doesn't run on a page that has gone.
platform::Task<void> OrlaineDebugScreen::clearLogs() {
  const bool hu = hu_;
  auto asking = showAppConfirmDialog(this, debugPick(hu, "Clear logs?", "Naplók törlése?"), debugPick(hu, "Clear", "Törlés"),
                                     debugPick(hu, "Removes Orlaine debug history on the server.",
                                          "Törli az Orlaine hibakeresési előzményeket a szerveren."),
                                     std::nullopt, true, "edit-clear-all-symbolic");
  const auto yes = co_await platform::guarded(lifetime_, std::move(asking));
  // Only an explicit yes continues; both a refusal and an empty answer end here.
  if (yes != std::optional<bool>(true)) co_return;
  // Read after the dialog has closed, so the deletion uses the client current at that moment, not
  // the one from when the button was pressed.
  auto api = scope_.read(apiProvider);
  std::exception_ptr failure;
  try {
    // Thrown inside the try so that a missing client ends in the same toast as a failed request.
    if (!api) throw StateError("Not signed in");
    auto clearing = apiDelete(*api, "/api/orlaine/debug/logs");
    co_await platform::guarded(lifetime_, std::move(clearing));
  } catch (const platform::OwnerGone&) {
    // Handled apart from other errors: the failure path below shows a toast on this page, which
    // must not happen once the page is gone.
    throw;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (failure) {
    AppToast::error(this, apiErrorMessage(failure));
    co_return;
  }
  // Reached only after the server confirmed the deletion. After a failure the cards stay as they
  // were.
  scope_.container().invalidate(orlaineDebugLogsProvider);
}

}  // namespace vantrel
