/*
 * Waits for a pending request to show the code and takes it through a chain of steps: refresh the
 * key status, test it, ask the user, show the dialog. maybeShow runs that chain as one task and
 * clears the request at its end, even when a check fails or the user declines. The dialog's body
 * owns its code cycle and redraws itself from it through hooks, so the cycle lives and ends with
 * the body. Ports left empty by the caller are filled in the constructor with the account service
 * and a confirm dialog.
 */
#include "application/screens/e2e/e2e_link_show_code_listener.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <array>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/pending_e2e_link_show_notifier.h"
#include "application/core/shell/app_navigator.h"
#include "application/e2e/keys/key_nickname.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/e2e/transfer_code_cycle.h"
#include "application/widgets/visual_code/vantrel_visual_code.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

using platform::Task;

namespace {

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The dialog's body: the code, the PIN and the countdown, following its own code cycle.
class ShowCodeBody : public Gtk::Box {
 public:
  // The hooks capture this while code_, busy_ and the labels, declared after cycle_, are not built
  // yet. The constructor therefore asks for no code itself; the first request waits for the map
  // signal, when every member exists.
  ShowCodeBody(std::function<Task<e2ecrypto::Bytes>()> exportSeed, bool hu)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
        hu_(hu),
        cycle_(TransferCodeCycle::Hooks{
            .exportSeed = std::move(exportSeed),
            .changed = [this] { redraw(); },
            .failed =
                [this] {
                  AppToast::error(this, pick(hu_, "Could not create a transfer code. Please try again.",
                                             "Nem sikerült átviteli kódot létrehozni. Próbáld újra."));
                },
            .renewed = {},
        }),
        code_(220) {
    set_name("E2eLinkShowCodeBody");
    // Kept out of show_all, so the spinner alone fills the place until redraw has a blob to draw.
    code_.set_no_show_all(true);
    pack_start(code_, Gtk::PACK_SHRINK);
    pack_start(busy_, Gtk::PACK_SHRINK);
    busy_.set_size_request(220, 220);
    busy_.start();
    pins_.set_halign(Gtk::ALIGN_CENTER);
    for (auto& d : digits_) {
      d.get_style_context()->add_class("e2e-link-pin");
      d.set_no_show_all(true);
      pins_.pack_start(d, Gtk::PACK_SHRINK);
    }
    pack_start(pins_, Gtk::PACK_SHRINK);
    expiry_.set_name("E2eLinkShowExpiry");
    pack_start(expiry_, Gtk::PACK_SHRINK);
    show_all();
    // The handler removes itself on the first map, so mapping the body again does not ask for
    // another code.
    firstMap_ = signal_map().connect([this] {
      firstMap_.disconnect();
      cycle_.regenerate();
    });
  }
  std::string pin() const { return cycle_.pin().value_or(""); }

 private:
  // Runs from the cycle's changed hook. Without a blob the picture and the spinner stay as they
  // are, while the PIN cells are emptied and hidden whenever the cycle has no PIN.
  void redraw() {
    if (cycle_.blob()) {
      code_.setBlob(cycle_.blob());
      code_.show();
      busy_.hide();
    }
    // Cell i takes character i: PIN 402913 puts 4 in the first cell and 3 in the sixth. The PIN
    // must be six characters long to fill the cells, and substr would throw on fewer than five.
    for (size_t i = 0; i < digits_.size(); ++i) {
      digits_[i].set_text(cycle_.pin() ? cycle_.pin()->substr(i, 1) : "");
      digits_[i].set_visible(static_cast<bool>(cycle_.pin()));
    }
    expiry_.set_text(pick(hu_, "Code expires in", "A kód lejár:") + cycle_.countdownSuffix());
  }

  bool hu_;
  TransferCodeCycle cycle_;
  VantrelVisualCode code_;
  Gtk::Spinner busy_;
  Gtk::Box pins_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::array<Gtk::Label, 6> digits_;
  Gtk::Label expiry_;
  sigc::connection firstMap_;
};

}  // namespace

E2eLinkShowCodeListener::E2eLinkShowCodeListener() : E2eLinkShowCodeListener(appProviderContainer(), {}) {}

E2eLinkShowCodeListener::E2eLinkShowCodeListener(platform::state::ProviderContainer& container, Ports ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), ports_(std::move(ports)), scope_(container) {
  set_name("E2eLinkShowCodeListener");
  auto& c = container_;
  // Each default replaces only an empty port, so a caller can supply one and keep the others. The
  // lambdas refer to the container, which must outlive this listener.
  if (!ports_.refreshStatus)
    ports_.refreshStatus = [&c]() -> Task<void> {
      auto t = installE2eAccountService(c).refreshKeyNicknameStatus();
      co_await std::move(t);
    };
  if (!ports_.exportSeed) ports_.exportSeed = [&c] { return installE2eAccountService(c).exportIdentitySeed(); };
  if (!ports_.agree)
    ports_.agree = [this]() -> Task<bool> {
      const bool hu = AppLocalizations::of().isHungarian();
      auto t = showAppConfirmDialog(
          this, pick(hu, "Show your encryption key code?", "Megmutatod a titkosítási kulcs kódját?"),
          pick(hu, "Show code", "Kód mutatása"),
          pick(hu,
               "Another device on your account asks for your encryption key. Show the code only if you are setting "
               "up that device yourself.",
               "A fiókod egy másik eszköze kéri a titkosítási kulcsodat. Csak akkor mutasd meg a kódot, ha te magad "
               "állítod be azt az eszközt."),
          pick(hu, "Not now", "Most nem"), false, "dialog-password-symbolic");
      // A dialog that closes without an answer counts as a refusal.
      const auto answer = co_await std::move(t);
      co_return answer.value_or(false);
    };
  // An empty value starts nothing, so setting the request back to none does not begin another
  // round.
  scope_.listen(pendingE2eLinkShowProvider, [this](const std::optional<int>*, const std::optional<int>& next) {
    if (next) tasks_.spawn(maybeShow());
  });
}

E2eLinkShowCodeListener::~E2eLinkShowCodeListener() = default;

Task<void> E2eLinkShowCodeListener::maybeShow() {
  ++reactions_;
  // A failed refresh does not end the round: the test below then uses the status the container
  // already holds. OwnerGone is caught ahead of the general handler, so that one cannot swallow
  // it.
  try {
    auto r = ports_.refreshStatus();
    co_await std::move(r);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  const E2eKeyNicknameStatus s = container_.read(e2eKeyNicknameStatusProvider);
  Gtk::Widget* top = get_toplevel();
  // The status must have been compared, with a published account key and no mismatch; otherwise
  // the user is not even asked. get_toplevel returns the topmost ancestor even outside a window,
  // hence the extra get_is_toplevel test.
  if (s.compared && s.accountPublished && !s.mismatch && top && top->get_is_toplevel()) {
    auto agree = ports_.agree();
    if (co_await std::move(agree)) {
      auto d = showDialog();
      co_await std::move(d);
    }
  }
  platform::state::notifierOf(container_, pendingE2eLinkShowProvider).clear();
}

Task<void> E2eLinkShowCodeListener::showDialog() {
  const bool hu = AppLocalizations::of().isHungarian();
  // The body is managed, so the container that takes it in owns it, and its cycle goes with it.
  auto* body = Gtk::make_managed<ShowCodeBody>(ports_.exportSeed, hu);
  AppDialogSpec spec;
  spec.iconName = "view-grid-symbolic";
  spec.title = pick(hu, "Show this code on the other device", "Mutasd ezt a kódot a másik eszközön");
  spec.message = pick(hu,
                      "Another device on your account needs your encryption key. Open Scan there and point the camera "
                      "at this code, then enter the PIN below.",
                      "Egy másik eszközödnek szüksége van a titkosítási kulcsodra. Nyisd meg ott a Beolvasás fület, "
                      "irányítsd a kamerát erre a kódra, majd írd be az alábbi PIN-t.");
  spec.content = body;
  spec.actions.push_back({pick(hu, "Close", "Bezárás"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel, {}});
  ++dialogsShown_;
  auto shown = showAppDialog(this, std::move(spec), true);
  co_await std::move(shown);
}

}  // namespace vantrel
