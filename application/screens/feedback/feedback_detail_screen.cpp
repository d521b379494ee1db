/*
 * Shows one ticket on a page whose content is rebuilt from state whenever show() runs. The
 * constructor lays out a stack with loading, failed and ticket pages and leaves the fetch to an
 * idle callback. load() fills ticket_ and then starts the picture download, so the text can appear
 * before the image. The action coroutines change busy_ or ticket_ and call show() to make the
 * change visible. Their awaits are guarded by lifetime_, and a cancellation is rethrown without
 * touching the members.
 */
#include "application/screens/feedback/feedback_detail_screen.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/app_version.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/feedback/feedback_widgets.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/async.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Wrapping alone would let a long line ask for its full width. A maximum of one character keeps
// the natural width tiny, so the label takes the width the page gives it and breaks there, inside
// a word if need be.
Gtk::Label* text(const std::string& s, const char* cls = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_max_width_chars(1);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

Gtk::Button* actionButton(const char* icon, const std::string& label, const char* cls) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  face->pack_start(*Gtk::make_managed<Gtk::Image>(icon, Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
  face->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  face->set_halign(Gtk::ALIGN_CENTER);
  b->add(*face);
  if (cls) b->get_style_context()->add_class(cls);
  return b;
}

// With no signed-in user loaded, me is empty and the answer is false, so the founder buttons stay
// out.
bool isFounder(platform::state::ProviderContainer& c) {
  const auto& me = c.read(sessionProvider).me;
  return me && me->isFounder;
}

}  // namespace

FeedbackDetailScreen::FeedbackDetailScreen(std::string ticketId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), id_(std::move(ticketId)) {
  installFeedbackStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  body_.add(*Gtk::make_managed<Gtk::Label>(tr(hu, "Could not load tickets", "Nem sikerült betölteni")), "failed");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content_.set_margin_start(16);
  content_.set_margin_end(16);
  content_.set_margin_top(12);
  content_.set_margin_bottom(24);
  scroller->add(content_);
  body_.add(*scroller, "ticket");
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Ticket", "Jegy"), body_);
  copy_.set_relief(Gtk::RELIEF_NONE);
  copy_.set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  copy_.set_tooltip_text(tr(hu, "Copy text", "Szöveg másolása"));
  copy_.signal_clicked().connect([this] {
    if (ticket_) Gtk::Clipboard::get()->set_text(ticket_->body);
  });
  // Keeps the show_all() below from revealing the button while there is no ticket to copy; show()
  // alone decides its visibility.
  copy_.set_no_show_all(true);
  scaffold->addBarAction(copy_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
  // The founder flag follows the signed-in user.
  scope_.watch(sessionProvider, [this](const auto&) { show(); });
  pictureFrame_.set_name("FeedbackPicture");
  pictureFrame_.add_events(Gdk::BUTTON_RELEASE_MASK);
  pictureFrame_.signal_button_release_event().connect([this](GdkEventButton* e) {
    if (e->button != 1) return false;
    openMedia();
    return true;
  });
  // The idle callback may run after the page is gone, so it holds a token and checks it before
  // using this.
  auto alive = lifetime_.token();
  Glib::signal_idle().connect_once([this, alive] {
    if (!alive.expired()) load().detach();
  });
  show();
}

FeedbackDetailScreen::~FeedbackDetailScreen() = default;

// Both flags are reset and drawn first, so the loader is what the user sees during the fetch. A
// failure leaves ticket_ as it was and selects the failed page.
platform::Task<void> FeedbackDetailScreen::load() {
  loading_ = true;
  failed_ = false;
  show();
  try {
    auto& tickets = platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider);
    ticket_ = co_await platform::guarded(lifetime_, tickets.fetchOne(id_));
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
    failed_ = true;
  }
  loading_ = false;
  show();
  if (ticket_ && ticket_->media) loadPicture(*ticket_->media).detach();
}

// The media is taken by value because the coroutine outlives the call: onReopen() may replace
// ticket_ while the download is awaited, and a reference into it would dangle.
platform::Task<void> FeedbackDetailScreen::loadPicture(MediaInfo media) {
  auto api = appProviderContainer().read(apiProvider);
  if (!api) co_return;
  // The thumbnail when there is one. The cache sends the token only to the server's own paths.
  const std::string url = api->mediaUrl(media.thumbUrl && !media.thumbUrl->empty() ? *media.thumbUrl : media.url);
  try {
    const auto file = co_await platform::guarded(lifetime_, MediaCache::getFile(api, url));
    // Scales to fit within 360 by 220 with the proportions kept: a 1600 by 800 picture is limited
    // by its width and becomes 360 by 180.
    auto pix = Gdk::Pixbuf::create_from_file(file.string(), 360, 220, true);
    picture_.set(pix);
    // Set only after decoding succeeded; the show() that follows is what puts the frame into the
    // page.
    pictureShown_ = true;
    show();
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
    // No picture: the ticket's text stands alone.
  }
}

void FeedbackDetailScreen::openMedia() {
  if (!ticket_ || !ticket_->media) return;
  const MediaInfo& media = *ticket_->media;
  // rfind with position 0 can match only at the start, so it is a prefix test: "video/mp4" opens
  // the player, while "image/png" or a missing type opens the image viewer.
  if (media.mimeType && media.mimeType->rfind("video/", 0) == 0) openVideoPlayer(media, {}).detach();
  else openImageViewer(media).detach();
}

// Picks the stack page from the flags, loading before failed, and for a ticket discards the old
// widgets and builds new ones. State changes reach the screen only through here, so a method that
// alters ticket_, busy_ or a flag has to call it afterwards.
void FeedbackDetailScreen::show() {
  const bool hu = hu_;
  copy_.set_visible(ticket_.has_value());
  if (loading_) return body_.set_visible_child("loading");
  if (failed_ || !ticket_) return body_.set_visible_child("failed");
  body_.set_visible_child("ticket");
  // The picture and its frame are kept across rebuilds; the overlay between them is made anew.
  if (auto* p = pictureFrame_.get_parent()) static_cast<Gtk::Container*>(p)->remove(pictureFrame_);
  // picture_ is a member, so it must leave the old overlay before that overlay is deleted below.
  if (auto* p = picture_.get_parent()) static_cast<Gtk::Container*>(p)->remove(picture_);
  if (auto* old = pictureFrame_.get_child()) {
    pictureFrame_.remove();
    delete old;
  }
  // Whatever is still in content_ gets deleted. The member pictureFrame_ was taken out above, so
  // this loop cannot reach it.
  for (auto* child : content_.get_children()) {
    content_.remove(*child);
    delete child;
  }
  // The buttons were among the deleted children. Clearing the pointers keeps the public accessors
  // and the loop at the end from seeing dead widgets, and a user who is no founder gets null from
  // them.
  resolve_ = reopen_ = delete_ = nullptr;
  const auto& t = *ticket_;
  auto* chips = Gtk::make_managed<Gtk::FlowBox>();
  chips->set_selection_mode(Gtk::SELECTION_NONE);
  chips->set_max_children_per_line(4);
  chips->add(*feedbackKindChip(t.isBug(), hu));
  chips->add(*feedbackStatusChip(t.isOpen(), hu));
  content_.pack_start(*chips, Gtk::PACK_SHRINK);
  content_.pack_start(*text(feedbackDisplayTitle(t), "fb-title"), Gtk::PACK_SHRINK);
  content_.pack_start(*text(t.authorName + " \u00b7 " + feedbackTime(t.createdAt, hu, true), "fb-muted"),
                      Gtk::PACK_SHRINK);
  if (const auto line = feedbackResolvedLine(t, hu); !line.empty())
    content_.pack_start(*text(line, "fb-resolved-line"), Gtk::PACK_SHRINK);
  auto* bodyText = text(t.body);
  bodyText->set_selectable(true);
  content_.pack_start(*bodyText, Gtk::PACK_SHRINK);
  // A ticket with media but no decoded picture yet gets no frame at all; loadPicture() calls
  // show() again once there is one.
  if (t.media && pictureShown_) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(picture_);
    // A play symbol is laid over the picture of a video, by the same prefix test that openMedia()
    // uses to choose the player.
    if (t.media->mimeType && t.media->mimeType->rfind("video/", 0) == 0) {
      auto* play = Gtk::make_managed<Gtk::Image>("media-playback-start-symbolic", Gtk::ICON_SIZE_DIALOG);
      play->set_halign(Gtk::ALIGN_CENTER);
      play->set_valign(Gtk::ALIGN_CENTER);
      overlay->add_overlay(*play);
    }
    pictureFrame_.add(*overlay);
    pictureFrame_.show_all();
    content_.pack_start(pictureFrame_, Gtk::PACK_SHRINK);
  }
  // An open ticket gets the resolve button and a resolved one the reopen button, never both;
  // delete is offered in either state.
  if (isFounder(appProviderContainer())) {
    const std::string label = nextReleaseVersionLabel();
    if (t.isOpen()) {
      resolve_ = actionButton("object-select-symbolic",
                              (hu ? "Megoldottnak jelölés (" : "Mark resolved (") + label + ")", "fb-primary");
      resolve_->signal_clicked().connect([this] { onResolve().detach(); });
      content_.pack_start(*resolve_, Gtk::PACK_SHRINK);
    } else {
      reopen_ = actionButton("view-refresh-symbolic", tr(hu, "Reopen ticket", "Újranyitás"), nullptr);
      reopen_->signal_clicked().connect([this] { onReopen().detach(); });
      content_.pack_start(*reopen_, Gtk::PACK_SHRINK);
    }
    delete_ = actionButton("user-trash-symbolic", tr(hu, "Delete ticket", "Jegy törlése"), "fb-danger");
    delete_->set_relief(Gtk::RELIEF_NONE);
    delete_->signal_clicked().connect([this] { onDelete().detach(); });
    content_.pack_start(*delete_, Gtk::PACK_SHRINK);
    // One of the first two pointers is null here, hence the check. busy_ is read at build time, so
    // buttons made during a running request start out insensitive.
    for (auto* b : {resolve_, reopen_, delete_})
      if (b) b->set_sensitive(!busy_);
  }
  content_.show_all();
}

// Asks first, then saves and closes the page with the updated ticket. The version label is read
// once, so the version named in the question is the one sent with the request.
platform::Task<void> FeedbackDetailScreen::onResolve() {
  if (busy_ || !ticket_) co_return;
  const bool hu = hu_;
  const std::string label = nextReleaseVersionLabel();
  // The texts are locals: GCC 12 destroys temporaries of a conditional inside co_await twice.
  const std::string title = tr(hu, "Mark as resolved?", "Megoldottnak jelölöd?");
  const std::string confirm = (hu ? std::string("Megoldottnak jelölés (") : std::string("Mark resolved (")) + label + ")";
  const std::string message = hu ? "A jegy megoldott lesz ebben a verzióban: " + label + "."
                                 : "This ticket will be marked resolved in version " + label + ".";
  auto asking = showAppConfirmDialog(this, title, confirm, message, std::nullopt, false, "object-select-symbolic");
  const auto ok = co_await platform::guarded(lifetime_, std::move(asking));
  // The answer is optional: a dialog closed without one and an explicit no both differ from true
  // and end here, before busy_ is set.
  if (ok != std::optional<bool>(true)) co_return;
  busy_ = true;
  show();
  try {
    auto& tickets = platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider);
    auto resolved = co_await platform::guarded(lifetime_, tickets.resolve(ticket_->id, label));
    busy_ = false;
    // Success leaves from inside the try block, so the toast and the reset below are reached only
    // after a failure.
    appNavigator().pop(resolved);
    co_return;
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
  }
  AppToast::error(this, tr(hu_, "Could not save ticket", "Nem sikerült menteni"));
  busy_ = false;
  show();
}

// Needs no confirmation and keeps the page open: the returned ticket replaces the old one, and
// show() then offers resolve in place of reopen if it is open.
platform::Task<void> FeedbackDetailScreen::onReopen() {
  if (busy_ || !ticket_) co_return;
  busy_ = true;
  show();
  try {
    auto& tickets = platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider);
    ticket_ = co_await platform::guarded(lifetime_, tickets.reopen(ticket_->id));
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
    // Left to the global error hooks, as the ticket stays as shown.
    busy_ = false;
    show();
    throw;
  }
  busy_ = false;
  show();
}

// Follows the same course as onResolve(), with a confirmation, a busy phase and a close on
// success, but pops without a result since no ticket is left to hand back.
platform::Task<void> FeedbackDetailScreen::onDelete() {
  if (busy_ || !ticket_) co_return;
  const bool hu = hu_;
  auto asking = showAppConfirmDialog(
      this, tr(hu, "Delete ticket?", "Törlöd a jegyet?"), tr(hu, "Delete ticket", "Jegy törlése"),
      tr(hu, "This permanently removes the ticket from the list. It will not be marked resolved.",
         "A jegy véglegesen törlődik a listából, megoldottnak nem jelöljük."),
      std::nullopt, true, "user-trash-symbolic");
  const auto ok = co_await platform::guarded(lifetime_, std::move(asking));
  if (ok != std::optional<bool>(true)) co_return;
  busy_ = true;
  show();
  try {
    auto& tickets = platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider);
    co_await platform::guarded(lifetime_, tickets.deleteTicket(ticket_->id));
    busy_ = false;
    appNavigator().pop();
    co_return;
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
  }
  AppToast::error(this, tr(hu_, "Could not save ticket", "Nem sikerült menteni"));
  // busy_ must be cleared before show(), or the rebuilt buttons would stay insensitive and the
  // user could not try again.
  busy_ = false;
  show();
}

}  // namespace vantrel
