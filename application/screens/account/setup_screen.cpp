/*
 * The sign-in page: it checks the server, then offers first registration or login, and asks for a
 * second factor if the login calls for one. stage_ says which form is shown; setStage() changes it
 * and buildStage() repacks the same member widgets into content_. onMain() picks the action for
 * the stage, and run() wraps it with the busy state and error text. Password and biometric sign-in
 * meet in performLogin(), which either completes the sign-in or moves to the code stage. Sign-in
 * steps are awaited without the guard, so they must check for themselves whether the page still
 * exists before they touch it.
 */
#include "application/screens/account/setup_screen.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "application/widgets/account/account_style.h"
#include "application/core/errors/capture_failure.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/transport/api_provider.h"
#include "application/core/shell/app_identity.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/biometric_login_service.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/window_focus.h"
#include "application/l10n/app_localizations.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_identity_icon.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "platform/async/guarded.h"
#include "platform/async/with_timeout.h"

namespace vantrel {

namespace {

using platform::Task;
constexpr const char* kBullet = "\u2022";

Gtk::Label* makeLabel(const std::string& text, const char* cls = nullptr, bool wrap = true) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_line_wrap(wrap);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_max_width_chars(40);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

// The small width in characters lets the entry shrink with a narrow window, while hexpand makes it
// fill the space there is. The dialog's fields pass a null icon and get none.
void setupEntry(Gtk::Entry& e, const std::string& placeholder, const char* icon, const char* name) {
  e.set_name(name);
  e.set_placeholder_text(placeholder);
  if (icon) e.set_icon_from_icon_name(icon, Gtk::ENTRY_ICON_PRIMARY);
  e.set_hexpand(true);
  e.set_width_chars(8);
}

void setupTextButton(Gtk::Button& b, const std::string& label, const char* cls, const char* name) {
  b.set_label(label);
  b.set_name(name);
  // An underscore in a label is shown as it is instead of marking the next letter as a shortcut.
  b.set_use_underline(false);
  b.get_style_context()->add_class(cls);
}

SessionNotifier& session() { return platform::state::notifierOf(appProviderContainer(), sessionProvider); }

// A column that asks for at most `maxWidth` and shrinks with the window down to its content's
// minimum, so the sign-in screen never widens the window.
class MaxWidthColumn : public Gtk::Box {
 public:
  explicit MaxWidthColumn(int maxWidth) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), maxWidth_(maxWidth) {}

 protected:
  // The natural width is the limit itself, even for narrow content. Content with a minimum of 300
  // and a natural width of 900 asks for 300 and 420 under a limit of 420. A minimum of 500 is
  // lowered to 420, which also keeps the minimum from exceeding the natural width, as GTK
  // requires.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = std::min(minimum, maxWidth_);
    natural = maxWidth_;
  }

 private:
  int maxWidth_;
};

// What was typed into the reset dialog, kept apart from its entries so that it can still be read
// once the dialog has closed.
struct ResetFields {
  std::string token, password;
};

}  // namespace

// Creates and wires the widgets of all stages once; the server's answer decides later which of
// them are packed. Most are in no container yet when this ends, so their text and handlers outlast
// any change of stage.
SetupScreen::SetupScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  ensureAccountStyle();
  set_name("SetupScreen");
  get_style_context()->add_class("app-page");
  const auto& l10n = AppLocalizations::of();

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  auto* column = Gtk::make_managed<MaxWidthColumn>(420);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->property_margin() = 32;
  // The product's own icon, whatever the identity.
  auto* icon = Gtk::make_managed<AppIdentityIcon>(appIdentityOption(0), 72);
  icon->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* product = makeLabel("Vantrel", "account-product");
  product->set_margin_top(14);
  column->pack_start(*product, Gtk::PACK_SHRINK);
  auto* tagline = makeLabel(l10n.setupTagline(), "account-tagline");
  tagline->set_margin_top(4);
  tagline->set_margin_bottom(26);
  column->pack_start(*tagline, Gtk::PACK_SHRINK);
  column->pack_start(content_, Gtk::PACK_SHRINK);
  errorLabel_.set_name("SetupError");
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_justify(Gtk::JUSTIFY_CENTER);
  errorLabel_.set_max_width_chars(40);
  errorLabel_.set_margin_top(16);
  // The label takes no part in show_all() and stays hidden until setError() has a text for it.
  errorLabel_.set_no_show_all(true);
  errorLabel_.get_style_context()->add_class("account-error");
  column->pack_start(errorLabel_, Gtk::PACK_SHRINK);
  scroller->add(*column);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  auto* footer = makeLabel(setupFooterText(currentLocalYear()), "account-footer", false);
  footer->set_name("SetupFooter");
  pack_start(*footer, Gtk::PACK_SHRINK);

  setupEntry(displayName_, l10n.setupDisplayName(), "avatar-default-symbolic", "DisplayNameField");
  setupEntry(email_, l10n.setupEmail(), "mail-unread-symbolic", "EmailField");
  setupEntry(password_, l10n.setupPassword(), "system-lock-screen-symbolic", "PasswordField");
  setupEntry(code_, setup_text::kMfaCodeField, "security-high-symbolic", "CodeField");
  gtk_entry_set_input_hints(email_.gobj(), GTK_INPUT_HINT_NO_SPELLCHECK);
  gtk_entry_set_input_hints(code_.gobj(), GTK_INPUT_HINT_NO_SPELLCHECK);
  // After the hints: the type adds the hint that keeps the system keyboard away.
  prepareEditableField(displayName_);
  prepareEditableField(email_, KeyboardType::email);
  prepareEditableField(password_, KeyboardType::visiblePassword);
  prepareEditableField(code_);
  password_.set_visibility(false);
  password_.set_invisible_char(g_utf8_get_char(kBullet));
  // On a phone the field telemetry hears of every focus change of the two credential fields.
  for (auto [entry, field] : {std::pair{&email_, "email"}, std::pair{&password_, "password"}}) {
    // The last argument puts the handler ahead of the entry's own, and returning false passes the
    // event on. Returning true would keep the entry from handling its focus change.
    entry->signal_focus_in_event().connect(
        [this, field](GdkEventFocus*) {
          reportFieldFocus(field, true);
          return false;
        },
        false);
    entry->signal_focus_out_event().connect(
        [this, field](GdkEventFocus*) {
          reportFieldFocus(field, false);
          return false;
        },
        false);
  }
  // Enter moves on to the next field, and submits from the last one.
  displayName_.signal_activate().connect([this] { email_.grab_focus(); });
  email_.signal_activate().connect([this] { password_.grab_focus(); });
  // Goes to onMain() directly and not through the button, so the busy test has to be made there.
  password_.signal_activate().connect([this] { onMain(); });
  code_.signal_activate().connect([this] { onMain(); });

  main_.set_name("SetupMainButton");
  main_.get_style_context()->add_class("filled");
  main_.set_hexpand(true);
  // The button holds two faces, the text and a spinner; setBusy() switches between them by these
  // names.
  mainFace_.add(mainLabel_, "label");
  auto* loader = Gtk::make_managed<AppLoader>(20, std::string("#FFFFFF"));
  mainFace_.add(*loader, "busy");
  // Lets the button take the size of the face being shown, not that of the larger one.
  mainFace_.set_homogeneous(false);
  main_.add(mainFace_);
  main_.signal_clicked().connect([this] { onMain(); });

  setupTextButton(retry_, l10n.setupRetry(), "filled", "RetryButton");
  retry_.set_halign(Gtk::ALIGN_CENTER);
  retry_.signal_clicked().connect([this] { checkServer(); });
  setupTextButton(forgot_, setup_text::kForgotPassword, "account-text", "ForgotPasswordButton");
  forgot_.signal_clicked().connect([this] { forgotPassword().detach(); });
  setupTextButton(resetToken_, setup_text::kUseResetToken, "account-text", "ResetTokenButton");
  resetToken_.signal_clicked().connect([this] { resetPasswordDialog().detach(); });
  // A stage rebuild removes only the direct children of the content: the link buttons stay in
  // this box, which goes in and out as a whole.
  links_.set_halign(Gtk::ALIGN_CENTER);
  links_.pack_start(forgot_, Gtk::PACK_SHRINK);
  links_.pack_start(resetToken_, Gtk::PACK_SHRINK);
  codeLabel_.set_text(setup_text::kMfaCodeField);
  codeLabel_.set_name("CodeLabel");
  codeLabel_.set_xalign(0);
  codeLabel_.get_style_context()->add_class("account-muted");
  // Nearer to its field than the content's spacing (GTK margins cannot be negative).
  codeGroup_.pack_start(codeLabel_, Gtk::PACK_SHRINK);
  codeGroup_.pack_start(code_, Gtk::PACK_SHRINK);
  setupTextButton(back_, setup_text::kBackToPassword, "account-text", "BackToPasswordButton");
  back_.set_halign(Gtk::ALIGN_CENTER);
  back_.signal_clicked().connect([this] { backToPassword(); });
  // The text stays empty here because it depends on the kinds of sensor found; buildStage() fills
  // it in from biometricLabel_.
  setupTextButton(biometric_, "", "account-outlined", "BiometricButton");
  biometric_.set_image_from_icon_name("auth-fingerprint-symbolic", Gtk::ICON_SIZE_BUTTON);
  biometric_.set_always_show_image(true);
  biometric_.signal_clicked().connect([this] {
    auto action = [this] { return biometricLogin(); };
    run(std::move(action)).detach();
  });

  show_all();
  checkServer();
  // The biometric lookup waits until a frame has passed and is independent of the server check:
  // whichever ends first, the button appears once the login stage is shown. The second function
  // tells the deferred call whether this page still exists, as the first one captures `this`.
  deferAfterFrame([this] { loadBiometricSignIn().detach(); }, [life = life_.token()] { return !life.expired(); });
}

SetupScreen::~SetupScreen() = default;

void SetupScreen::checkServer() { runCheck().detach(); }

// Also the retry path, so it starts by going back to the checking stage and clearing an old error.
// The request has a time limit; without one a silent server would leave the page on its loader.
Task<void> SetupScreen::runCheck() {
  setStage(SetupStage::checking);
  setError(std::nullopt);
  std::optional<bool> needsSetup;
  try {
    auto t = platform::withTimeout(session().checkNeedsSetup(), std::chrono::milliseconds(kSetupServerCheckLimitMs),
                                   "Server check");
    needsSetup = co_await platform::guarded(life_, std::move(t));
  } catch (...) {
    // Time-out, network failure or a malformed answer: the user retries by hand.
  }
  // The empty optional is a third answer: no value gives unreachable, true gives registration and
  // false gives login.
  setStage(!needsSetup ? SetupStage::unreachable : *needsSetup ? SetupStage::registration : SetupStage::login);
}

void SetupScreen::setStage(SetupStage stage) {
  stage_ = stage;
  buildStage();
}

void SetupScreen::packCredentialFields(Gtk::Box& into) {
  into.pack_start(email_, Gtk::PACK_SHRINK);
  into.pack_start(password_, Gtk::PACK_SHRINK);
}

// Only labels, images and the loader are created here; entries and buttons are members that are
// packed again. Text typed earlier therefore survives, such as the email after a return from the
// code stage.
void SetupScreen::buildStage() {
  discardChildren(content_);
  const auto& l10n = AppLocalizations::of();
  // One button serves registration, login and code entry. Only its text differs here; what a click
  // does is chosen in onMain() from stage_.
  auto addMain = [this](const std::string& label) {
    mainLabel_.set_text(label);
    main_.set_margin_top(6);
    content_.pack_start(main_, Gtk::PACK_SHRINK);
  };
  switch (stage_) {
    case SetupStage::checking: {
      auto* loader = Gtk::make_managed<AppLoader>(36);
      loader->set_halign(Gtk::ALIGN_CENTER);
      content_.pack_start(*loader, Gtk::PACK_SHRINK);
      content_.pack_start(*makeLabel(l10n.setupConnecting(), "account-muted"), Gtk::PACK_SHRINK);
      break;
    }
    case SetupStage::unreachable: {
      auto* cloud = Gtk::make_managed<Gtk::Image>();
      cloud->set_from_icon_name("network-offline-symbolic", Gtk::ICON_SIZE_DIALOG);
      cloud->set_pixel_size(48);
      cloud->get_style_context()->add_class("account-muted");
      content_.pack_start(*cloud, Gtk::PACK_SHRINK);
      content_.pack_start(*makeLabel(l10n.setupCantReachServer(), "account-title"), Gtk::PACK_SHRINK);
      content_.pack_start(retry_, Gtk::PACK_SHRINK);
      break;
    }
    case SetupStage::registration: {
      auto* welcome = makeLabel(setup_text::kWelcomeFirstUser, "account-welcome");
      welcome->set_xalign(0);
      welcome->set_justify(Gtk::JUSTIFY_LEFT);
      content_.pack_start(*welcome, Gtk::PACK_SHRINK);
      content_.pack_start(displayName_, Gtk::PACK_SHRINK);
      packCredentialFields(content_);
      addMain(l10n.setupCreateAdmin());
      break;
    }
    case SetupStage::login: {
      // False until loadBiometricSignIn() has its answer, so the login form may first appear
      // without this button and be rebuilt with it.
      if (biometricOffered_) {
        biometric_.set_label(biometricLabel_);
        content_.pack_start(biometric_, Gtk::PACK_SHRINK);
        content_.pack_start(*makeLabel(l10n.setupOrUseEmailPassword(), "account-muted"), Gtk::PACK_SHRINK);
      }
      packCredentialFields(content_);
      addMain(l10n.setupSignIn());
      content_.pack_start(links_, Gtk::PACK_SHRINK);
      break;
    }
    case SetupStage::mfa: {
      content_.pack_start(*makeLabel(setup_text::kMfaTitle, "account-title"), Gtk::PACK_SHRINK);
      content_.pack_start(*makeLabel(setup_text::kMfaHint, "account-muted"), Gtk::PACK_SHRINK);
      content_.pack_start(codeGroup_, Gtk::PACK_SHRINK);
      addMain(setup_text::kVerifyAndSignIn);
      content_.pack_start(back_, Gtk::PACK_SHRINK);
      break;
    }
  }
  content_.show_all();
  // A stage can change in the middle of an action, as when a login leads to the code stage, so the
  // busy look is applied again. It comes after show_all() because a GTK stack switches only to a
  // child that is itself visible.
  setBusy(busy_);
  // Left to the very end, since an entry can take the focus only when it is packed and shown.
  if (stage_ == SetupStage::mfa) code_.grab_focus();
}

// Does nothing except on the target device. The field name is kept by pointer in the focus
// handlers, which works because both names are string literals.
void SetupScreen::reportFieldFocus(const char* field, bool hasFocus) {
  if (!UtRemoteDebug::isTargetDevice()) return;
  // The window's size in logical pixels; GTK reserves no system insets or padding around it.
  const Gtk::Widget* window = get_toplevel();
  const UtViewSize size{static_cast<double>(window->get_allocated_width()),
                        static_cast<double>(window->get_allocated_height())};
  UtRemoteDebug::instance().reportFocus(field, hasFocus, size, {}, {}, get_scale_factor());
}

// The entries stay editable during a request, so Enter still arrives and onMain() has to turn it
// away. retry_ is not in the list: it is packed only in the unreachable stage, where no form can
// be sent.
void SetupScreen::setBusy(bool busy) {
  busy_ = busy;
  for (Gtk::Button* b : {&main_, &forgot_, &resetToken_, &back_, &biometric_}) b->set_sensitive(!busy);
  mainFace_.set_visible_child(busy ? "busy" : "label");
}

// An empty optional clears the text and hides the label, so no gap is left below the form.
void SetupScreen::setError(std::optional<std::string> error) {
  error_ = std::move(error);
  errorLabel_.set_text(error_.value_or(""));
  errorLabel_.set_visible(error_.has_value());
}

void SetupScreen::onMain() {
  // One submission at a time: the buttons are disabled while busy, the Enter key is ignored.
  if (busy_) return;
  std::function<Task<void>()> action;
  switch (stage_) {
    case SetupStage::registration: action = [this] { return registerAdmin(); }; break;
    case SetupStage::login: action = [this] { return login(); }; break;
    case SetupStage::mfa: action = [this] { return verifyMfa(); }; break;
    // The checking and unreachable stages have no form to send.
    default: return;
  }
  run(std::move(action)).detach();
}

// Shared frame of the form's actions: an exception becomes the text under the form, and the busy
// state ends either way. It does not test busy_ itself. onMain() does that, and the other callers
// start from buttons that setBusy() disables.
Task<void> SetupScreen::run(std::function<Task<void>()> action) {
  setBusy(true);
  setError(std::nullopt);
  auto t = captureFailure(std::move(action));
  // If the page goes away here, the lines below do not run. The guard covers this frame only, so
  // each action needs its own care about using members after an await.
  auto failure = co_await platform::guarded(life_, std::move(t));
  if (failure) setError(apiErrorMessage(failure));
  setBusy(false);
}

// Email and name are trimmed, but the password is sent exactly as typed, since spaces may belong
// to it. The fields are read before the first await and no member is used after it, so the sign-in
// tasks can run even when the page has already been replaced.
Task<void> SetupScreen::registerAdmin() {
  auto t = session().registerFirstAdmin(trimmedText(email_.get_text()), password_.get_text(),
                                        trimmedText(displayName_.get_text()));
  co_await std::move(t);
  auto r = runSignInTasks();
  co_await std::move(r);
}

Task<void> SetupScreen::login() {
  auto t = performLogin(trimmedText(email_.get_text()), password_.get_text());
  co_await std::move(t);
}

// Used by the login form and by biometric unlock. It takes its strings by value because they are
// needed again after the await, when the caller's entries may be gone. An empty challenge means
// that the sign-in is complete; otherwise a code is still owed.
Task<void> SetupScreen::performLogin(std::string email, std::string password) {
  // Not guarded: a sign-in replaces this screen, and its tasks must still run afterwards.
  const auto life = life_.token();
  auto t = session().login(email, password);
  auto challenge = co_await std::move(t);
  if (!challenge) {
    auto r = runSignInTasks();
    co_await std::move(r);
    co_return;
  }
  // The await above had no guard, so the page may be gone by now and writing the members below
  // would touch a destroyed object. The branch for a finished sign-in needs no such test, as it
  // uses no member.
  if (life.expired()) co_return;
  challenge_ = std::move(challenge);
  // Kept apart from the entries, because verifyMfa() has to send the same credentials that led to
  // the challenge. After a biometric unlock the entries may be blank, and the user may have edited
  // them during the request.
  challengedEmail_ = std::move(email);
  challengedPassword_ = std::move(password);
  code_.set_text("");
  setStage(SetupStage::mfa);
}

// Without a challenge there is nothing to verify, so the page returns to login. A refused code
// throws out to run() and leaves challenge_ in place, so another code can be tried without
// entering the password again.
Task<void> SetupScreen::verifyMfa() {
  if (!challenge_) {
    setStage(SetupStage::login);
    co_return;
  }
  auto t = session().verifyMfa(*challenge_, code_.get_text(), challengedEmail_, challengedPassword_);
  co_await std::move(t);
  auto r = runSignInTasks();
  co_await std::move(r);
}

// Drops the challenge along with the email and password kept for it, so they do not stay in the
// members after the user gives up. The visible entries are not touched.
void SetupScreen::backToPassword() {
  challenge_.reset();
  challengedEmail_.clear();
  challengedPassword_.clear();
  code_.set_text("");
  setStage(SetupStage::login);
}

Task<void> SetupScreen::forgotPassword() {
  std::string email = trimmedText(email_.get_text());
  // Stops before run(), so no request is made and the busy state never starts; only the message
  // appears.
  if (email.empty()) {
    setError(std::string(setup_text::kEnterEmailFirst));
    co_return;
  }
  // The captures live in the function object, not in the coroutine's frame, so the object must
  // outlast the task. That is why it is moved into run(), which passes it on to captureFailure(),
  // and not called here.
  std::function<Task<void>()> action = [this, email]() -> Task<void> {
    auto api = appProviderContainer().read(apiProvider);
    nlohmann::json body = {{"email", email}};
    auto t = apiPost(*api, "/api/auth/forgot-password", std::move(body));
    auto answer = co_await platform::guarded(life_, std::move(t));
    AppToast::info(this, forgotPasswordInfoText(answer.data));
  };
  auto t = run(std::move(action));
  co_await std::move(t);
}

// Two steps: the dialog collects token and password and answers with a bool, and only a yes sends
// the request. The page is not busy while the dialog is open; run() begins after it.
Task<void> SetupScreen::resetPasswordDialog() {
  auto fields = std::make_shared<ResetFields>();
  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  auto* token = Gtk::make_managed<Gtk::Entry>();
  setupEntry(*token, setup_text::kResetTokenField, nullptr, "ResetTokenField");
  auto* password = Gtk::make_managed<Gtk::Entry>();
  setupEntry(*password, setup_text::kNewPasswordField, nullptr, "NewPasswordField");
  password->set_visibility(false);
  password->set_invisible_char(g_utf8_get_char(kBullet));
  prepareEditableField(*token);
  prepareEditableField(*password, KeyboardType::visiblePassword);
  // Each edit is copied to the shared fields at once, so nothing needs to be read from the entries
  // when the dialog closes. The handlers share ownership of the fields with this coroutine.
  token->signal_changed().connect([fields, token] { fields->token = token->get_text(); });
  password->signal_changed().connect([fields, password] { fields->password = password->get_text(); });
  token->signal_activate().connect([password] { password->grab_focus(); });
  password->signal_activate().connect([] { closeAppDialog(true); });
  form->pack_start(*token, Gtk::PACK_SHRINK);
  form->pack_start(*password, Gtk::PACK_SHRINK);
  form->show_all();

  AppDialogSpec spec;
  spec.title = setup_text::kResetTitle;
  spec.iconName = "system-lock-screen-symbolic";
  spec.content = form;
  spec.actions.push_back({setup_text::kCancel, [] { closeAppDialog(false); }, AppDialogActionStyle::cancel, {}});
  spec.actions.push_back({setup_text::kResetAction, [] { closeAppDialog(true); }, AppDialogActionStyle::primary, {}});
  auto shown = showAppDialog(this, std::move(spec));
  Glib::signal_idle().connect_once([token] { token->grab_focus(); });
  std::any result = co_await platform::guarded(life_, std::move(shown));
  // The dialog's result can be empty or hold another type, and a cast to bool would then throw.
  // The tests run first, so anything other than a bool that is true counts as cancelled.
  const bool confirmed = result.has_value() && result.type() == typeid(bool) && std::any_cast<bool>(result);
  if (!confirmed) co_return;
  std::function<Task<void>()> action = [this, fields]() -> Task<void> {
    auto api = appProviderContainer().read(apiProvider);
    // The email comes from the login form, as the dialog has no field for it, and is read only
    // now, after the dialog has closed. Token and email are trimmed; the new password is sent as
    // typed.
    nlohmann::json body = {{"email", trimmedText(email_.get_text())},
                           {"token", trimmedText(fields->token)},
                           {"password", fields->password}};
    auto t = apiPost(*api, "/api/auth/reset-password", std::move(body));
    co_await platform::guarded(life_, std::move(t));
    AppToast::success(this, setup_text::kPasswordUpdated);
  };
  auto t = run(std::move(action));
  co_await std::move(t);
}

// Asks in order whether the device supports it, whether it is enabled and which kinds there are. A
// no at either of the first two ends the questions and leaves the button out.
Task<void> SetupScreen::loadBiometricSignIn() {
  auto* service = appProviderContainer().read(biometricLoginServiceProvider);
  bool offered = false;
  std::string label;
  auto supported = service->isDeviceSupported();
  if (co_await platform::guarded(life_, std::move(supported))) {
    auto enabled = service->isEnabled();
    if (co_await platform::guarded(life_, std::move(enabled))) {
      auto kinds = service->availableTypes();
      auto list = co_await platform::guarded(life_, std::move(kinds));
      label = BiometricLoginService::signInLabel(AppLocalizations::of(), list);
      offered = true;
    }
  }
  biometricOffered_ = offered;
  biometricLabel_ = label;
  // Redraws only when the login form is on screen. If the server check is still running, the later
  // change to login picks up the two members by itself, and in the code stage a redraw would bring
  // nothing new.
  if (stage_ == SetupStage::login) buildStage();
}

// Started through run() by its button, so an exception ends up under the form like that of any
// other action. Only a successful unlock goes on to performLogin(), and the server may still ask
// for a code after it. Cancelling is the user's own choice and gets no message.
Task<void> SetupScreen::biometricLogin() {
  const auto& l10n = AppLocalizations::of();
  auto* service = appProviderContainer().read(biometricLoginServiceProvider);
  auto t = service->tryUnlock(l10n);
  auto result = co_await platform::guarded(life_, std::move(t));
  switch (result.outcome) {
    case BiometricUnlockOutcome::success: {
      auto login = performLogin(result.email.value_or(""), result.password.value_or(""));
      co_await std::move(login);
      break;
    }
    case BiometricUnlockOutcome::cancelled: break;
    case BiometricUnlockOutcome::notEnabled: AppToast::info(this, l10n.biometricNotSetUp()); break;
    case BiometricUnlockOutcome::missingVault: AppToast::error(this, l10n.biometricSavedSignInExpired()); break;
  }
}

}  // namespace vantrel
