/*
 * Runs the vault page as a gate with four states (loading, setup, unlock, unlocked), showing a
 * loader, a PIN pad or the item grid in one stack. Coroutine tasks await the vault notifier,
 * change the gate, the pending first PIN, the error text or the busy flag, and then call apply(),
 * which redraws the page from that state. The pad is rebuilt when its key, made of the gate and a
 * generation counter, changes, and is updated in place otherwise. The session listener and the
 * lifecycle broadcast bring an open vault back to the pad. The code here keeps its state in plain
 * members, so whatever follows a wait has to allow for a gate that moved meanwhile.
 */
#include "application/screens/vault/personal_vault_screen.h"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

#include "application/core/errors/api_error_message.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/vault/personal_vault_items_view.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/vault/personal_vault_pin_pad.h"

namespace vantrel {

namespace {

// Returns a reference while the arguments are usually temporaries that end with the statement, so
// callers copy the text at once and never bind a reference to it.
const std::string& tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }

// Non-owning pointers: the constructor adds a screen and the destructor removes it. The
// function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
std::vector<PersonalVaultScreen*>& openScreens() {
  static std::vector<PersonalVaultScreen*> screens;
  return screens;
}

}  // namespace

PersonalVaultScreen::PersonalVaultScreen(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(container) {
  set_name("PersonalVaultScreen");
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  stack_.add(*loader, "loading");

  pinPage_.pack_start(padSlot_, Gtk::PACK_EXPAND_WIDGET);
  remoteOnlyNote_.set_text(tr("Your account already has a vault on the server, but you have not set a PIN on this "
                              "device. If you never created one, start fresh below.",
                              "A fiókodban már van széf a szerveren, de ezen az eszközön még nem állítottál be PIN-t. "
                              "Ha soha nem hoztad létre, lent újat állíthatsz be."));
  remoteOnlyNote_.set_line_wrap(true);
  remoteOnlyNote_.set_justify(Gtk::JUSTIFY_CENTER);
  remoteOnlyNote_.set_margin_start(24);
  remoteOnlyNote_.set_margin_end(24);
  remoteOnlyNote_.set_margin_bottom(8);
  remoteOnlyNote_.get_style_context()->add_class("dim-label");
  remoteOnlyNote_.set_name("PersonalVaultRemoteOnlyNote");
  // Without this the show_all() below, or one from a parent, would reveal the note; apply() alone
  // decides when it shows. The same holds for the reset button.
  remoteOnlyNote_.set_no_show_all(true);
  pinPage_.pack_start(remoteOnlyNote_, Gtk::PACK_SHRINK);
  reset_.set_relief(Gtk::RELIEF_NONE);
  reset_.set_halign(Gtk::ALIGN_CENTER);
  reset_.set_margin_bottom(16);
  reset_.set_no_show_all(true);
  reset_.signal_clicked().connect([this] { tasks_.spawn(resetAndStartSetup()); });
  pinPage_.pack_start(reset_, Gtk::PACK_SHRINK);
  stack_.add(pinPage_, "pin");

  items_ = Gtk::make_managed<PersonalVaultItemsView>(container);
  stack_.add(*items_, "unlocked");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  show_all();

  // Escape in selection mode leaves it and stays on the screen.
  add_events(Gdk::KEY_PRESS_MASK);
  // Connected ahead of the default handler. It claims Escape just when handleBack() had something
  // to leave; other keys and an unused Escape travel on.
  signal_key_press_event().connect([this](GdkEventKey* e) { return e->keyval == GDK_KEY_Escape && handleBack(); },
                                   false);
  // Whenever the session ends while the items show, the pad comes back: the idle lock, the
  // hub's lock control and its switch to the shelf.
  scope_.listen(personalVaultSessionProvider, [this](const auto*, const PersonalVaultSessionState& now) {
    // Does nothing unless the gate is unlocked, so a session change during setup or PIN entry
    // leaves the pad alone.
    if (!now.unlocked()) showLockedGate();
  });
  // A create gate offered a while ago may be stale: another device can have made the vault since
  // (the hub builds this page long before its vault realm shows).
  signal_map().connect([this] {
    // Skipped once a first PIN is held or a task runs, because switching the gate then would throw
    // away an entry in progress.
    if (gate_ == Gate::setup && !pendingFirstPin_ && !busy_) tasks_.spawn(recheckSetupGate());
  });
  openScreens().push_back(this);
  apply();
  tasks_.spawn(resolveGate());
}

// Leaves the broadcast list first, then cancels the idle callback, which captures this. Pads come
// from plain new and belong to the screen: the retired ones are already out of the slot and are
// just deleted, while the current one is taken out of its slot first.
PersonalVaultScreen::~PersonalVaultScreen() {
  std::erase(openScreens(), this);
  reap_.disconnect();
  for (auto* p : retired_) delete p;
  if (pad_) padSlot_.remove(*pad_);
  delete pad_;
}

void PersonalVaultScreen::notifyLifecycle(const std::string& state) {
  auto screens = openScreens();
  for (auto* s : screens) s->onLifecycle(state);
}

void PersonalVaultScreen::onLifecycle(const std::string& state) {
  if (state != "paused") return;
  // The pad comes back even when a hold (an upload, a transfer) keeps the session open.
  platform::state::notifierOf(scope_.container(), personalVaultSessionProvider).lock();
  // If lock() already reached the session listener, the gate is no longer unlocked and this second
  // call returns at once, so the pad generation rises once and not twice.
  showLockedGate();
}

void PersonalVaultScreen::showLockedGate() {
  if (gate_ != Gate::unlocked) return;
  // A fresh pad: the one that opened the vault still holds its six digits, and its Unlock would
  // open the vault again without the PIN.
  gate_ = Gate::unlock;
  pinError_.reset();
  ++padGeneration_;
  apply();
}

bool PersonalVaultScreen::handleBack() { return gate_ == Gate::unlocked && items_->handleBack(); }

// Picks the gate. An open session goes straight to the items and starts a sync. Otherwise a vault
// known locally or on the server leads to unlock, and neither leads to setup: server yes and local
// no gives unlock with remoteOnly_ set, while local yes gives unlock without it.
platform::Task<void> PersonalVaultScreen::resolveGate() {
  auto& c = scope_.container();
  if (c.read(personalVaultSessionProvider).unlocked()) {
    gate_ = Gate::unlocked;
    apply();
    tasks_.spawn(platform::state::notifierOf(c, personalVaultProvider).sync());
    co_return;
  }
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  const bool local = co_await platform::guarded(life_, vault.hasLocalSetup());
  const bool server = co_await platform::guarded(life_, vault.vaultExistsOnServer());
  // The answers count only while the loader still shows; a gate chosen during the two waits
  // stands.
  if (gate_ != Gate::loading) co_return;
  if (local || server) {
    gate_ = Gate::unlock;
    remoteOnly_ = server && !local;
  } else {
    gate_ = Gate::setup;
    remoteOnly_ = false;
  }
  apply();
}

platform::Task<void> PersonalVaultScreen::recheckSetupGate() {
  auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
  const bool server = co_await platform::guarded(life_, vault.vaultExistsOnServer());
  // Checked again after the wait, since a first PIN may have been entered meanwhile. In that case
  // setup goes on, and completeSetupTask() deals with a vault that already exists. The key changes
  // from "setup-" to "unlock-" here, so a new pad appears without raising the generation.
  if (!server || gate_ != Gate::setup || pendingFirstPin_ || busy_) co_return;
  gate_ = Gate::unlock;
  remoteOnly_ = true;  // a create gate shows only where this device keeps no verifier
  apply();
}

// Serves both setup steps with one callback, told apart by pendingFirstPin_. The first PIN is
// stored and a blank pad asks for it again; 123456 followed by 123465 drops the stored PIN and
// starts over at the first step, while a match starts the task.
void PersonalVaultScreen::completeSetup(const std::string& pin) {
  if (!pendingFirstPin_) {
    // The confirm step on a fresh pad.
    pendingFirstPin_ = pin;
    pinError_.reset();
    ++padGeneration_;
    apply();
    return;
  }
  if (*pendingFirstPin_ != pin) {
    const std::string mismatch = tr("PINs do not match. Try again.", "A PIN-ek nem egyeznek.");
    vaultToastError(mismatch);
    pendingFirstPin_.reset();
    bumpPinPad(mismatch);
    return;
  }
  tasks_.spawn(completeSetupTask(pin));
}

// Takes the PIN by value, because the coroutine can outlive the reference that the pad's callback
// passed.
platform::Task<void> PersonalVaultScreen::completeSetupTask(std::string pin) {
  busy_ = true;
  apply();
  auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
  std::optional<std::string> failure;
  bool madeElsewhere = false;
  // The handlers just record the outcome, as C++ does not allow co_await inside a catch block and
  // one of the outcomes has to wait again. The specific type is listed first because handlers are
  // tried in order.
  try {
    co_await platform::guarded(life_, vault.setupVault(pin));
  } catch (const VaultAlreadyExists&) {
    madeElsewhere = true;
  } catch (const std::exception& e) {
    failure = apiErrorMessage(e);
  }
  if (madeElsewhere) {
    // Another device made the vault after this gate was offered: the gate reads the server's
    // state again, and that vault's PIN opens it here.
    const std::string message = tr("This account already has a vault, made on another device. Enter its PIN.",
                                   "A fiókodban már van széf, egy másik eszközön hozták létre. Add meg a PIN-jét.");
    vaultToastError(message);
    pendingFirstPin_.reset();
    pinError_ = message;
    busy_ = false;
    // resolveGate() drops its answer unless the gate is loading, so this has to be set before the
    // call. It leaves pinError_ alone, and the message is therefore still there when the unlock
    // pad is built.
    gate_ = Gate::loading;
    apply();
    co_await platform::guarded(life_, resolveGate());
    co_return;
  }
  if (failure) {
    vaultToastError(*failure);
    pendingFirstPin_.reset();
    busy_ = false;
    bumpPinPad(*failure);
    co_return;
  }
  pendingFirstPin_.reset();
  pinError_.reset();
  busy_ = false;
  gate_ = Gate::unlocked;
  apply();
}

// Three outcomes: an opened vault shows the items, a false result reads as a wrong PIN, and an
// exception shows its own message. Both failures bring a blank pad with the error on it. The first
// apply() keeps the key, so the digits stay in place while the pad is busy.
platform::Task<void> PersonalVaultScreen::unlockTask(std::string pin) {
  pinError_.reset();
  busy_ = true;
  apply();
  auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
  std::optional<std::string> failure;
  bool opened = false;
  try {
    opened = co_await platform::guarded(life_, vault.unlockWithPin(pin));
  } catch (const std::exception& e) {
    failure = apiErrorMessage(e);
  }
  if (!failure && opened) {
    busy_ = false;
    pinError_.reset();
    gate_ = Gate::unlocked;
    apply();
    co_return;
  }
  const std::string message = failure.value_or(tr("Wrong PIN", "Hibás PIN"));
  vaultToastError(message);
  busy_ = false;
  bumpPinPad(message);
}

void PersonalVaultScreen::clearPinError() {
  // Called by the pad when its entry changes; without an error there is nothing to redraw. The key
  // stays the same, so the digits typed so far survive the apply().
  if (!pinError_) return;
  pinError_.reset();
  apply();
}

// Replaces the pad with an empty one that carries the given error, or none. Raising the generation
// is what forces the rebuild; setting pinError_ alone would keep the old digits.
void PersonalVaultScreen::bumpPinPad(std::optional<std::string> error) {
  pinError_ = std::move(error);
  ++padGeneration_;
  apply();
}

platform::Task<void> PersonalVaultScreen::resetAndStartSetup() {
  if (busy_) co_return;
  auto ask = showAppConfirmDialog(
      this, tr("Replace vault PIN?", "Széf PIN cseréje?"), tr("Replace PIN", "PIN csere"),
      tr("This deletes the existing vault PIN and any vault items on the server, then lets you choose a new PIN. "
         "You cannot undo this.",
         "Ez törli a meglévő széf PIN-t és a szerveren lévő széf elemeket, majd új PIN-t választhatsz. Nem vonható "
         "vissza."),
      tr("Cancel", "Mégse"), true, "view-refresh-symbolic");
  const auto ok = co_await platform::guarded(life_, std::move(ask));
  // An empty answer counts as a refusal just like false, so nothing is deleted without an explicit
  // yes.
  if (ok != std::optional<bool>(true)) co_return;
  busy_ = true;
  apply();
  auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
  std::optional<std::string> failure;
  try {
    co_await platform::guarded(life_, vault.resetVaultForNewSetup());
  } catch (const std::exception& e) {
    failure = apiErrorMessage(e);
  }
  // The gate, the pad and its digits stay as they were, and the user can try again; the message
  // appears in the toast and the bar, not on the pad.
  if (failure) {
    vaultToastError(*failure);
    busy_ = false;
    apply();
    co_return;
  }
  pendingFirstPin_.reset();
  pinError_.reset();
  busy_ = false;
  remoteOnly_ = false;
  gate_ = Gate::setup;
  bumpPinPad();
}

void PersonalVaultScreen::vaultToastError(const std::string& message) {
  AppToast::error(this, message, true);
  // get_toplevel() returns the topmost widget even when that is not a window, so both the cast and
  // the toplevel check are needed before a bar can be attached.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && window->get_is_toplevel()) {
    AppSnackBar::hide();
    AppSnackBar::show(*window, message, AppToast::kLifetimeMs);
  }
}

// Identifies one pad's lifetime. With the generation at 3, setup gives "setup-3" and its confirm
// step "setup-4"; a switch to unlock changes the prefix even if the number stays.
std::string PersonalVaultScreen::padKey() const {
  return (gate_ == Gate::setup ? "setup-" : "unlock-") + std::to_string(padGeneration_);
}

// Redraws everything from the members and may be called repeatedly. Loading and unlocked return
// early and leave the last pad in its slot, which is why showLockedGate() has to raise the
// generation.
void PersonalVaultScreen::apply() {
  switch (gate_) {
    case Gate::loading:
      stack_.set_visible_child("loading");
      return;
    case Gate::unlocked:
      stack_.set_visible_child("unlocked");
      items_->onUnlockedShown();
      return;
    case Gate::setup:
    case Gate::unlock:
      break;
  }
  std::string title, subtitle, action;
  std::function<void(const std::string&)> submit;
  if (gate_ == Gate::setup) {
    if (!pendingFirstPin_) {
      title = tr("Create vault PIN", "Széf PIN létrehozása");
      subtitle = tr("First time here: pick a 6-digit PIN, tap Continue, then enter it again to confirm. It protects "
                    "your encrypted photos and videos on every device.",
                    "Első alkalommal: válassz 6 számjegyű PIN-t, koppints a Továbbra, majd add meg újra. Ez védi a "
                    "titkosított fotóidat és videóidat minden eszközön.");
    } else {
      title = tr("Confirm PIN", "PIN megerősítése");
      subtitle = tr("Enter the same 6-digit PIN once more.", "Add meg ugyanazt a 6 számjegyű PIN-t még egyszer.");
    }
    action = tr("Continue", "Tovább");
    submit = [this](const std::string& pin) { completeSetup(pin); };
  } else {
    title = tr("Enter vault PIN", "Széf PIN");
    subtitle = remoteOnly_ ? tr("Enter the 6-digit PIN you created when you first set up the vault (on this or "
                                "another device).",
                                "Add meg a PIN-t, amit az első széf-beállításkor választottál (ezen vagy egy másik "
                                "eszközön).")
                           : tr("Your media is encrypted. Enter your 6-digit vault PIN.",
                                "A média titkosított. Add meg a 6 számjegyű széf PIN-t.");
    action = tr("Unlock", "Feloldás");
    submit = [this](const std::string& pin) { tasks_.spawn(unlockTask(pin)); };
  }
  const std::string key = padKey();
  if (!pad_ || pad_->key() != key) {
    // The old pad may be the one calling in (its sixth digit): it goes after this turn.
    if (pad_) {
      padSlot_.remove(*pad_);
      retired_.push_back(pad_);
      // One idle callback frees all pads retired before it runs. It returns false, which
      // disconnects it, so the next retired pad schedules a new one.
      if (!reap_.connected())
        reap_ = Glib::signal_idle().connect([this] {
          for (auto* p : retired_) delete p;
          retired_.clear();
          return false;
        });
    }
    PersonalVaultPinPad::Settings s;
    s.key = key;
    s.title = title;
    s.subtitle = subtitle;
    s.submitLabel = action;
    s.errorText = pinError_;
    s.busy = busy_;
    s.onSubmit = std::move(submit);
    s.onChanged = [this] { clearPinError(); };
    pad_ = new PersonalVaultPinPad(std::move(s));
    padSlot_.pack_start(*pad_, Gtk::PACK_EXPAND_WIDGET);
    pad_->show();
  } else {
    // The submit callback is not passed on here: a pad keeps the one it was built with. A change
    // of what submitting does therefore needs a new key. The two setup steps share
    // completeSetup(), and unlock has its own prefix.
    pad_->update(title, subtitle, action, pinError_, busy_);
  }
  const bool unlock = gate_ == Gate::unlock;
  remoteOnlyNote_.set_visible(unlock && remoteOnly_);
  // Offered at the unlock gate only; at the setup gate a new PIN is being chosen anyway.
  reset_.set_visible(unlock);
  reset_.set_label(remoteOnly_ ? tr("Set up a new PIN", "Új PIN beállítása")
                               : tr("Forgot PIN? Set up a new one", "Elfelejtetted a PIN-t? Új beállítása"));
  reset_.set_sensitive(!busy_);
  stack_.set_visible_child("pin");
  // Comes after the stack switch, because a stack maps only its visible page. A screen built in
  // the background is not mapped and so does not pull the focus to itself.
  if (pad_->get_mapped()) pad_->grab_focus();
}

}  // namespace vantrel
