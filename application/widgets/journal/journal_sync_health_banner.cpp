/*
 * Shows or hides itself by the class of the journal's sync health and runs the repair the user
 * asks for. Provider changes go through apply(), which sets the visibility and the explanation.
 * Clicks go through retrySync(), which awaits refresh_ and then reads the provider again to pick
 * the closing toast; the link button awaits linkDevice_ first and then takes the same path. busy_
 * lets one retry run at a time and goes together with both buttons being disabled.
 */
#include "application/widgets/journal/journal_sync_health_banner.h"

#include <gtkmm/image.h>

#include "application/core/journal/journal_providers.h"
#include "application/l10n/journal_texts.h"
#include "application/widgets/journal/journal_tile_rules.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

using T = JournalText;

JournalSyncHealthBanner::JournalSyncHealthBanner(platform::state::ProviderContainer& container,
                                                 std::function<platform::Task<void>()> refresh,
                                                 std::function<platform::Task<void>()> linkDevice)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), scope_(container), refresh_(std::move(refresh)),
      linkDevice_(std::move(linkDevice)) {
  installStyleSheetOnce(R"css(
    .journal-health-banner { background-color: #FFF3E0; border-radius: 14px; padding: 12px; }
    .journal-health-title { color: @error_color; font-weight: bold; }
  )css");
  get_style_context()->add_class("journal-health-banner");
  set_margin_start(12);
  set_margin_end(12);
  set_margin_top(8);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
  title_.set_text(journalText(T::healthTitle));
  title_.get_style_context()->add_class("journal-health-title");
  title_.set_xalign(0);
  head_.pack_start(*icon, Gtk::PACK_SHRINK);
  head_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  head_.pack_end(spinner_, Gtk::PACK_SHRINK);
  text_.set_line_wrap(true);
  text_.set_xalign(0);
  retry_.set_label(journalText(T::retrySync));
  link_.set_label(journalText(T::linkDevice));
  retry_.set_relief(Gtk::RELIEF_NONE);
  link_.set_relief(Gtk::RELIEF_NONE);
  buttons_.pack_start(retry_, Gtk::PACK_SHRINK);
  buttons_.pack_start(link_, Gtk::PACK_SHRINK);
  pack_start(head_, Gtk::PACK_SHRINK);
  pack_start(text_, Gtk::PACK_SHRINK);
  pack_start(buttons_, Gtk::PACK_SHRINK);
  show_all();
  // show_all() has just shown the spinner too, so it is hidden until setBusy(true). The flag set
  // next keeps a parent's show_all() from revealing a banner that apply() has hidden.
  spinner_.hide();
  set_no_show_all(true);
  retry_.signal_clicked().connect([this] { tasks_.spawn(retrySync()); });
  link_.signal_clicked().connect([this] {
    tasks_.spawn([this]() -> platform::Task<void> {
      // Without linkDevice_ the button does nothing at all, not even the retry.
      if (!linkDevice_) co_return;
      co_await platform::guarded(life_, linkDevice_());
      // A retry already running is left to finish on its own.
      co_await retrySync();
    });
  });
  scope_.listen(journalSyncHealthProvider, [this](const auto*, const JournalSyncHealth& h) { apply(h); });
  // Applies the present health directly, so the banner starts in the right state without waiting
  // for a change.
  apply(scope_.read(journalSyncHealthProvider));
}

// needsReseal affects the text only outside the partial class. A healthy state also gets one of
// the blocked texts, unseen because the banner is hidden.
void JournalSyncHealthBanner::apply(const JournalSyncHealth& h) {
  const auto cls = classifyJournalHealth(h);
  set_visible(cls != JournalHealthClass::healthy);
  text_.set_text(journalText(cls == JournalHealthClass::partial ? T::healthPartial
                             : h.needsReseal                     ? T::healthBlockedReseal
                                                                 : T::healthBlocked));
}

void JournalSyncHealthBanner::setBusy(bool busy) {
  busy_ = busy;
  spinner_.set_visible(busy);
  if (busy) spinner_.start();
  else spinner_.stop();
  retry_.set_sensitive(!busy);
  link_.set_sensitive(!busy);
}

platform::Task<void> JournalSyncHealthBanner::retrySync() {
  // Disabled buttons alone are not enough: the link flow calls this directly once its page has
  // closed, when a retry may already be running.
  if (busy_) co_return;
  const JournalSyncHealth before = scope_.read(journalSyncHealthProvider);
  setBusy(true);
  AppToast::info(this, journalText(before.needsReseal ? T::toastResealing : T::toastSyncing), true);
  try {
    co_await platform::guarded(life_, refresh_());
  } catch (...) {
    // Busy has to end on failure as well, or both buttons would stay disabled and later retries
    // would return at once. The rethrow skips the outcome toast.
    setBusy(false);
    throw;
  }
  // `before` served only the opening toast; the outcome has to come from the health as it stands
  // after the refresh.
  const JournalSyncHealth after = scope_.read(journalSyncHealthProvider);
  switch (classifyJournalHealth(after)) {
    case JournalHealthClass::blocked:
      AppToast::error(this, journalText(after.needsReseal ? T::healthBlockedReseal : T::toastStillBlocked), true);
      break;
    case JournalHealthClass::partial:
      AppToast::info(this, journalText(T::toastPartial), true);
      break;
    case JournalHealthClass::healthy:
      AppToast::success(this, journalText(T::toastHealthy), true);
      break;
  }
  setBusy(false);
}

}  // namespace vantrel
