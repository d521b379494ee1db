/*
 * Turns the second factor on and off. The page shown is not stored but worked out by view() from
 * status_, enrolment_ and recoveryCodes_, and rebuild() draws it. Setting up, enabling and
 * disabling pass through run(), which lets one action through at a time, turns a failure into
 * error_ and redraws before and after. The usual path is begin(), enable() and finish(), which
 * lead from the enrolment view over the recovery codes to the view for turning it off.
 */
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/screens/account/settings_mfa_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>


#include "application/widgets/account/account_style.h"
#include "application/core/errors/capture_failure.h"
#include "application/core/transport/api_provider.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/platform_channels.h"
#include "application/core/transport/external_links.h"
#include "application/core/data/state_io.h"
#include "application/models/common/parse_error.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/kit/container_children.h"

namespace vantrel {

namespace {

using platform::Task;

constexpr const char* kBullet = "\u2022";
constexpr const char* kTavrinMissing = "Tavrin is not installed on this device.";

Gtk::Label* label(const std::string& text, const char* cls = nullptr, bool centred = false) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_line_wrap(true);
  l->set_xalign(centred ? 0.5 : 0);
  if (centred) l->set_justify(Gtk::JUSTIFY_CENTER);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

// Selectable, so that the secret or a single recovery code can be copied by hand.
Gtk::Label* mono(const std::string& text) {
  auto* l = label(text, "account-mono", true);
  l->set_selectable(true);
  return l;
}

void iconButton(Gtk::Button& b, const std::string& text, const char* icon, const char* cls, const char* name) {
  b.set_label(text);
  b.set_name(name);
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b.set_always_show_image(true);
  b.get_style_context()->add_class(cls);
}

// The scheme the enrolment link must have: the link comes from the server and is handed to the
// desktop, which must not start any other handler with it.
bool isTavrinLink(const std::string& uri) {
  // GLib returns a newly allocated string, or null for text without a scheme, and g_free accepts
  // both. The comparison ignores case: "TAVRIN:abc" passes, "https:abc" does not.
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  const bool ok = scheme && g_ascii_strcasecmp(scheme, "tavrin") == 0;
  g_free(scheme);
  return ok;
}

}  // namespace

// Counts characters only and does not ask for digits. Since the enrolment field takes at most six,
// a space costs a place: "12345 " trims to five and is not ready.
bool mfaEnrollCodeReady(const std::string& code) { return trimmedText(code).size() == 6; }

// The entries, the action buttons and the visual code are members, set up and wired once here;
// rebuild() merely moves them in and out of panel_. Connecting signals in rebuild() instead would
// add another handler with each redraw.
SettingsMfaScreen::SettingsMfaScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  ensureAccountStyle();
  set_name("SettingsMfaScreen");
  get_style_context()->add_class("app-page");
  pack_start(*makeAccountAppBar("Multi-factor authentication"), Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(12);
  list->set_margin_bottom(32);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  header->get_style_context()->add_class("account-surface");
  auto* headerRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  auto* tile = Gtk::make_managed<Gtk::Image>();
  tile->set_from_icon_name("security-high-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  tile->set_pixel_size(24);
  tile->set_valign(Gtk::ALIGN_CENTER);
  tile->get_style_context()->add_class("account-pastel");
  headerRow->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  texts->set_valign(Gtk::ALIGN_CENTER);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("account-title");
  subtitle_.set_name("MfaSubtitle");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.get_style_context()->add_class("account-muted");
  texts->pack_start(title_, Gtk::PACK_SHRINK);
  texts->pack_start(subtitle_, Gtk::PACK_SHRINK);
  headerRow->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  header->pack_start(*headerRow, Gtk::PACK_SHRINK);
  errorLabel_.set_name("MfaError");
  errorLabel_.set_xalign(0);
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_margin_top(16);
  // Keeps show_all() from revealing an empty error line; only rebuild() decides whether it is
  // visible.
  errorLabel_.set_no_show_all(true);
  errorLabel_.get_style_context()->add_class("account-error");
  header->pack_start(errorLabel_, Gtk::PACK_SHRINK);
  list->pack_start(*header, Gtk::PACK_SHRINK);
  panel_.set_margin_top(14);
  list->pack_start(panel_, Gtk::PACK_SHRINK);
  scroller->add(*list);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

  code_.set_name("MfaCodeField");
  password_.set_name("MfaPasswordField");
  password_.set_placeholder_text("Password");
  password_.set_visibility(false);
  password_.set_invisible_char(g_utf8_get_char(kBullet));
  prepareEditableField(code_, KeyboardType::number);
  prepareEditableField(password_, KeyboardType::visiblePassword);
  code_.signal_changed().connect([this] { updateEnableButton(); });
  // One entry serves both enrolment and turning off, so Enter is sent on by the current view. The
  // state of enable_ already carries the length and busy rules; disable_ needs just the busy test.
  code_.signal_activate().connect([this] {
    if (view() == View::enrolment && enable_.get_sensitive()) enable_.clicked();
    if (view() == View::on && !busy_) disable_.clicked();
  });
  password_.signal_activate().connect([this] { code_.grab_focus(); });
  iconButton(setUp_, "Set up authenticator", "list-add-symbolic", "filled", "MfaSetUp");
  setUp_.signal_clicked().connect([this] {
    // Handed over as a function, not as a started task, so that run() can turn it down while busy
    // without a request having been made.
    auto action = [this] { return begin(); };
    run(std::move(action)).detach();
  });
  enable_.set_name("MfaEnable");
  enable_.get_style_context()->add_class("filled");
  enable_.signal_clicked().connect([this] {
    auto action = [this] { return enable(); };
    run(std::move(action)).detach();
  });
  iconButton(finish_, "Copy codes and finish", "edit-copy-symbolic", "account-outlined", "MfaFinish");
  finish_.signal_clicked().connect([this] { finish(); });
  iconButton(disable_, "Disable MFA", "security-low-symbolic", "account-tonal", "MfaDisable");
  disable_.signal_clicked().connect([this] {
    auto action = [this] { return disable(); };
    run(std::move(action)).detach();
  });
  iconButton(openTavrin_, "Open in Tavrin on this device", "document-open-symbolic", "account-outlined", "MfaOpenTavrin");
  openTavrin_.signal_clicked().connect([this] { openTavrin().detach(); });

  show_all();
  rebuild();
  load().detach();
}

SettingsMfaScreen::~SettingsMfaScreen() = default;

MfaService SettingsMfaScreen::service() const { return MfaService(appProviderContainer().read(apiProvider)); }

// The order of the tests is the rule. Right after enable() the status says enabled and the codes
// are present as well: the codes win, so they stay on screen until finish() clears them. Left-over
// codes would hide a new enrolment in the same way.
SettingsMfaScreen::View SettingsMfaScreen::view() const {
  if (!status_) return View::loading;
  if (recoveryCodes_) return View::recoveryCodes;
  if (enrolment_) return View::enrolment;
  return status_->enabled ? View::on : View::off;
}

// Called on each edit of the code as well as from rebuild(), so it must stay cheap and must not
// redraw the panel.
void SettingsMfaScreen::updateEnableButton() {
  enable_.set_label(busy_ ? "Verifying…" : "Verify and enable");
  enable_.set_sensitive(!busy_ && mfaEnrollCodeReady(code_.get_text()));
}

// Draws the whole state and can be called at any time. The heading follows status_, not the view,
// so it already says that protection is on while the recovery codes are shown.
void SettingsMfaScreen::rebuild() {
  const bool on = status_ && status_->enabled;
  title_.set_text(on ? "Extra protection is on" : "Protect every sign-in");
  subtitleText_ = on ? std::to_string(status_->recoveryCodesRemaining) + " recovery codes remaining"
                     : "Require a rotating code after your password.";
  subtitle_.set_text(subtitleText_);
  errorLabel_.set_text(error_.value_or(""));
  errorLabel_.set_visible(error_.has_value());

  // Labels and the loader are made anew, but the entries are members and keep their text. run()
  // depends on this: it redraws before the action starts, and the action then reads the code and
  // password from the fields.
  discardChildren(panel_);
  switch (view()) {
    case View::loading: {
      auto* loader = Gtk::make_managed<AppLoader>(28);
      loader->set_halign(Gtk::ALIGN_CENTER);
      panel_.pack_start(*loader, Gtk::PACK_SHRINK);
      break;
    }
    case View::recoveryCodes:
      panel_.pack_start(*label("Save your recovery codes", "account-title"), Gtk::PACK_SHRINK);
      panel_.pack_start(*label("Each code works once. They will not be shown again.", "account-muted"),
                        Gtk::PACK_SHRINK);
      for (const auto& c : *recoveryCodes_) panel_.pack_start(*mono(c), Gtk::PACK_SHRINK);
      panel_.pack_start(finish_, Gtk::PACK_SHRINK);
      break;
    case View::enrolment:
      panel_.pack_start(*label("Scan with your authenticator", "account-title"), Gtk::PACK_SHRINK);
      visual_.set_halign(Gtk::ALIGN_CENTER);
      panel_.pack_start(visual_, Gtk::PACK_SHRINK);
      panel_.pack_start(openTavrin_, Gtk::PACK_SHRINK);
      // view() answers enrolment only when enrolment_ holds a value, so it can be read here
      // without a test; the same goes for recoveryCodes_ above.
      panel_.pack_start(*mono(enrolment_->secret), Gtk::PACK_SHRINK);
      code_.set_placeholder_text("6-digit code");
      code_.set_max_length(6);
      code_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
      code_.set_visibility(true);
      panel_.pack_start(code_, Gtk::PACK_SHRINK);
      panel_.pack_start(enable_, Gtk::PACK_SHRINK);
      break;
    case View::on:
      panel_.pack_start(*label("Turn off MFA", "account-title"), Gtk::PACK_SHRINK);
      panel_.pack_start(*label("Confirm your password and a current code or recovery code.", "account-muted"),
                        Gtk::PACK_SHRINK);
      code_.set_placeholder_text("Authenticator or recovery code");
      // Zero means no limit. The field may still carry the limit of six from an enrolment, which
      // would cut off a longer recovery code.
      code_.set_max_length(0);
      code_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
      panel_.pack_start(password_, Gtk::PACK_SHRINK);
      panel_.pack_start(code_, Gtk::PACK_SHRINK);
      panel_.pack_start(disable_, Gtk::PACK_SHRINK);
      break;
    case View::off: setUp_.set_halign(Gtk::ALIGN_START); panel_.pack_start(setUp_, Gtk::PACK_SHRINK); break;
  }
  setUp_.set_sensitive(!busy_);
  openTavrin_.set_sensitive(!busy_);
  disable_.set_label(busy_ ? "Checking…" : "Disable MFA");
  disable_.set_sensitive(!busy_);
  updateEnableButton();
  panel_.show_all();
}

// Runs outside run() and leaves busy_ alone; no other action can start meanwhile, since the
// loading view holds no buttons.
Task<void> SettingsMfaScreen::load() {
  try {
    auto t = service().status();
    auto s = co_await platform::guarded(life_, std::move(t));
    status_ = s;
  } catch (const std::exception& e) {
    error_ = mfaErrorMessage(e);
  }
  rebuild();
}

// A call made while another action is running is dropped, not queued. captureFailure() hands an
// exception back as a value, so busy_ is cleared on success and failure alike and the buttons come
// back.
Task<void> SettingsMfaScreen::run(std::function<Task<void>()> action) {
  if (busy_) co_return;
  busy_ = true;
  error_.reset();
  rebuild();
  auto t = captureFailure(std::move(action));
  auto failure = co_await platform::guarded(life_, std::move(t));
  if (failure) error_ = mfaErrorMessage(failure);
  busy_ = false;
  rebuild();
}

Task<void> SettingsMfaScreen::begin() {
  auto t = service().beginEnrollment();
  auto e = co_await platform::guarded(life_, std::move(t));
  // The payload passed its test when the answer was read; the view draws it unchanged.
  visual_.setBlob(std::make_shared<const std::vector<std::uint8_t>>(decodeMfaVisualPayload(e.visualPayload)));
  enrolment_ = std::move(e);
  // The codes rank above an enrolment in view(), so they have to go for the new enrolment to be
  // seen.
  recoveryCodes_.reset();
  code_.set_text("");
}

Task<void> SettingsMfaScreen::enable() {
  auto svc = service();
  auto t = svc.enable(code_.get_text());
  // Nested in run(), whose guard drops only its own frame: a page closed during the request
  // would otherwise be read right below.
  auto result = co_await platform::guarded(life_, std::move(t));
  auto s = svc.status();
  auto status = co_await platform::guarded(life_, std::move(s));
  // No await stands between these changes, so nothing can draw a mix of old and new state; the
  // redraw comes from run() once this returns.
  status_ = status;
  enrolment_.reset();
  recoveryCodes_ = std::move(result.recoveryCodes);
  code_.set_text("");
}

// Needs no server and so does not pass through run(). Two codes "a" and "b" reach the clipboard as
// two lines with no line break at the end. Once recoveryCodes_ is reset the page cannot show them
// again.
void SettingsMfaScreen::finish() {
  std::string joined;
  for (const auto& c : recoveryCodes_.value_or(std::vector<std::string>{})) joined += (joined.empty() ? "" : "\n") + c;
  setClipboardText(std::move(joined)).detach();
  recoveryCodes_.reset();
  rebuild();
}

// Accepts a current code or a recovery code in the same field. If either request throws, the lines
// below are skipped and both fields keep their text for another try; they are emptied only on
// success.
Task<void> SettingsMfaScreen::disable() {
  auto svc = service();
  auto t = svc.disable(code_.get_text(), password_.get_text());
  co_await platform::guarded(life_, std::move(t));
  auto s = svc.status();
  auto status = co_await platform::guarded(life_, std::move(s));
  status_ = status;
  code_.set_text("");
  password_.set_text("");
  recoveryCodes_.reset();
}

Task<void> SettingsMfaScreen::openTavrin() {
  // A copy, because enrolment_ may change while the launch is pending. Without an enrolment the
  // text has no scheme and the function returns without a message.
  const std::string uri = enrolment_ ? enrolment_->tavrinUri : std::string();
  if (!isTavrinLink(uri)) co_return;
  bool opened = false;
  try {
    auto t = urlLauncher().launch(uri, LaunchMode::externalApplication);
    opened = co_await platform::guarded(life_, std::move(t));
  } catch (...) {
    opened = false;
  }
  if (opened) co_return;
  error_ = kTavrinMissing;
  rebuild();
}

}  // namespace vantrel
