/*
 * Shows a warning strip in a conversation while an identity change is pending for it. The notice
 * watches the shared map of pending changes and looks up its own conversation id, once at
 * construction and again on each update, and apply shows or hides the strip. Dismissing starts a
 * task and leaves the strip as it is; it goes when an update no longer holds the id.
 */
#include "application/screens/e2e/e2e_identity_change_notice.h"

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensureNoticeStyle() {
  installStyleSheetOnce(
      ".e2e-identity-change { background-color: #FFF3CD; color: #3D2E00; padding: 6px 12px; }"
      ".e2e-identity-change label { color: #3D2E00; }"
      ".e2e-identity-change button { padding: 2px 8px; min-height: 0; }");
}

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

}  // namespace

std::string E2eIdentityChangeTexts::body(bool hu) {
  return pick(hu,
              "The safety number changed: your contact\u2019s key is new. Check the number on their page before you "
              "trust new messages.",
              "A biztonsági szám megváltozott: a partnered kulcsa új. Mielőtt megbízol az új üzenetekben, ellenőrizd "
              "a számot az adatlapján.");
}
std::string E2eIdentityChangeTexts::view(bool hu) { return pick(hu, "View", "Megnézem"); }
std::string E2eIdentityChangeTexts::dismiss(bool hu) { return pick(hu, "Dismiss", "Elvetés"); }

// Pending changes in other conversations do not count. This is a single read, not a subscription,
// so a caller has to ask again after the map changes.
bool e2eLockBadgeAllowed(platform::state::ProviderContainer& container, const std::string& conversationId) {
  return container.read(e2eIdentityChangeProvider).count(conversationId) == 0;
}

E2eIdentityChangeNotice::E2eIdentityChangeNotice(platform::state::ProviderContainer& container,
                                                 std::string conversationId, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), watch_(container), conversationId_(std::move(conversationId)),
      actions_(std::move(actions)) {
  ensureNoticeStyle();
  set_name("E2eIdentityChangeNotice");
  const bool hu = AppLocalizations::of().isHungarian();
  // Without a dismiss action from the caller, the account service acknowledges the change. The
  // lambda holds a copy of the id and a pointer to the container instead of this, so the container
  // must outlive the task.
  if (!actions_.dismiss) {
    auto* c = &container;
    const std::string id = conversationId_;
    actions_.dismiss = [c, id]() -> platform::Task<void> {
      auto t = installE2eAccountService(*c).acknowledgeIdentityChange(id);
      co_await std::move(t);
    };
  }
  strip_.get_style_context()->add_class("e2e-identity-change");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon->set_pixel_size(20);
  strip_.pack_start(*icon, Gtk::PACK_SHRINK);
  text_.set_text(E2eIdentityChangeTexts::body(hu));
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  strip_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  for (auto* b : {&view_, &dismiss_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_valign(Gtk::ALIGN_CENTER);
  }
  view_.set_label(E2eIdentityChangeTexts::view(hu));
  dismiss_.set_label(E2eIdentityChangeTexts::dismiss(hu));
  view_.signal_clicked().connect([this] {
    if (actions_.openSafetyNumber) actions_.openSafetyNumber();
  });
  // No check is needed here, unlike for the view button, because the fallback above fills in a
  // missing dismiss action.
  dismiss_.signal_clicked().connect([this] { tasks_.spawn(actions_.dismiss()); });
  strip_.pack_end(dismiss_, Gtk::PACK_SHRINK);
  strip_.pack_end(view_, Gtk::PACK_SHRINK);
  // The order matters: the first call makes the strip's children visible, and the flag then keeps
  // a parent's show_all from revealing the strip when nothing is pending.
  strip_.show_all();
  strip_.set_no_show_all(true);
  pack_start(strip_, Gtk::PACK_SHRINK);
  const auto& now = watch_.watch(e2eIdentityChangeProvider, [this](const std::map<std::string, E2eIdentityChange>& all) {
    apply(all.count(conversationId_) > 0);
  });
  apply(now.count(conversationId_) > 0);
}

void E2eIdentityChangeNotice::apply(bool pending) { strip_.set_visible(pending); }

}  // namespace vantrel
