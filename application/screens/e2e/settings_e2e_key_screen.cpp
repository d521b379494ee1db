/*
 * Shows whether this device's encryption key matches the account's key, and offers the ways to
 * bring them into line: linking a device or using the recovery phrase. The constructor builds the
 * widgets once, and after that every change of state goes through apply, which copies the status
 * and derives texts, colours and visibility from it. Statuses reach apply from the watched
 * provider and from refresh, which reapplies the stored one whenever the loading flag changes.
 * Button clicks spawn coroutines that run the injected actions and end in a refresh. Their awaits
 * are guarded by the screen's lifetime, so a coroutine must not touch members once OwnerGone is
 * thrown.
 */
#include "application/screens/e2e/settings_e2e_key_screen.h"

#include <gdkmm/screen.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <chrono>

#include "application/core/common/app_provider_container.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/e2e/e2e_key_mismatch_warning.h"
#include "application/widgets/account/account_style.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

using platform::Task;

namespace {

// The mismatch, match, error and ok classes are switched by apply, while account is fixed in
// build. Renaming a class here means changing the string there too, since nothing checks that they
// agree.
void ensureKeyScreenStyle() {
  installStyleSheetOnce(
      ".e2e-key-nick { font-size: 22px; font-weight: 700; }"
      ".e2e-key-nick.mismatch { color: #D32F2F; }"
      ".e2e-key-nick.match { color: #2E7D32; }"
      ".e2e-key-nick.account { color: #1565C0; }"
      ".e2e-key-banner { border-radius: 12px; padding: 12px; }"
      ".e2e-key-banner.error { background-color: #FFDAD6; color: #410002; }"
      ".e2e-key-banner.ok { background-color: #D6E3FF; color: #001B3E; }"
      ".e2e-key-banner-title { font-weight: 700; }"
      ".e2e-key-row { padding: 10px 4px; }");
}

// The English text comes before the Hungarian one, although the flag asks about Hungarian; swapped
// arguments would still compile.
std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Fills a button owned by the caller and returns its address, so that build can dereference the
// result directly inside pack_start. The inner widgets are managed, so their containers own them.
Gtk::Button* makeRow(Gtk::Button& button, const char* icon, const std::string& title, const std::string& subtitle) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* img = Gtk::make_managed<Gtk::Image>();
  img->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*img, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* t = Gtk::make_managed<Gtk::Label>(title);
  t->set_xalign(0);
  auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
  s->set_xalign(0);
  // The page does not scroll sideways, so a long subtitle has to wrap or it would force the window
  // wider.
  s->set_line_wrap(true);
  s->get_style_context()->add_class("account-muted");
  texts->pack_start(*t, Gtk::PACK_SHRINK);
  texts->pack_start(*s, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  row->pack_end(*chevron, Gtk::PACK_SHRINK);
  // A button holds a single child, which is why icon, texts and chevron are first gathered in one
  // box.
  button.add(*row);
  button.set_relief(Gtk::RELIEF_NONE);
  button.get_style_context()->add_class("e2e-key-row");
  return &button;
}

// Builds the actions used by the default constructor. The refresh lambda keeps a reference to the
// container and looks the account service up on each call, so the container must outlive every
// copy of these actions.
SettingsE2eKeyScreen::Actions defaultActions(platform::state::ProviderContainer& c) {
  // The same roads as the mismatch warnings take.
  auto shared = defaultE2eKeyMismatchActions(c);
  SettingsE2eKeyScreen::Actions a;
  a.refresh = [&c] { return installE2eAccountService(c).refreshKeyNicknameStatus(); };
  a.sendShowRequest = shared.sendShowRequest;
  a.openLinkDevice = shared.openLinkDevice;
  a.openBackup = shared.openBackup;
  return a;
}

}  // namespace

// Names both keys when the account nickname is known. With device "A" and account "B" the English
// text starts "This device is A, but your account key is B."; with no account nickname it starts
// "This device is A, but your account key is a different one."
std::string E2eKeyScreenTexts::mismatchBody(const E2eKeyNicknameStatus& s, bool hu) {
  const std::string account = s.accountNickname.value_or("");
  // The server may send no name for the account's key: then the line says only that it differs.
  if (hu)
    return "Ez az eszköz: " + s.deviceNickname + (account.empty() ? ", a fiók kulcsa viszont eltér" : ", a fiók kulcsa viszont: " + account) +
           ". A kulcsoknak minden eszközön egyezniük kell, különben a titkosított csevegések és mentések nem "
           "maradnak konzisztensek. Szinkronizálj most eszköz csatolással vagy helyreállítással.";
  return "This device is " + s.deviceNickname +
         (account.empty() ? ", but your account key is a different one" : ", but your account key is " + account) +
         ". Keys must match on every device or encrypted chats and backups won\u2019t stay consistent. Sync now "
         "with Link a device or Recovery.";
}

SettingsE2eKeyScreen::SettingsE2eKeyScreen() : SettingsE2eKeyScreen(appProviderContainer(), defaultActions(appProviderContainer())) {}

SettingsE2eKeyScreen::SettingsE2eKeyScreen(platform::state::ProviderContainer& container, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), actions_(std::move(actions)), watch_(container) {
  // Must be set before build and apply, since both choose their texts by it.
  hungarian_ = AppLocalizations::of().isHungarian();
  build();
  // The value returned by watch draws the first state, and the callback draws the later ones. This
  // has to follow build, whose show_all and initial texts come before the visibility that apply
  // decides.
  apply(watch_.watch(e2eKeyNicknameStatusProvider, [this](const E2eKeyNicknameStatus& s) { apply(s); }));
  // Moves the bar about eight times a second. The callback uses this screen's progress bar, and
  // refresh cancels the timer when it finishes or fails.
  pulse_ = platform::Timer::periodic(std::chrono::milliseconds(120), [this] { progress_.pulse(); });
  tasks_.spawn(refresh());
}

SettingsE2eKeyScreen::~SettingsE2eKeyScreen() = default;

void SettingsE2eKeyScreen::build() {
  ensureAccountStyle();
  ensureKeyScreenStyle();
  set_name("SettingsE2eKeyScreen");
  get_style_context()->add_class("app-page");
  const bool hu = hungarian_;
  pack_start(*makeAccountAppBar(pick(hu, "Encryption key", "Titkosítási kulcs")), Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class("account-surface");
  card->set_margin_start(16);
  card->set_margin_end(16);
  card->set_margin_top(12);
  card->set_margin_bottom(32);

  auto* deviceLabel = Gtk::make_managed<Gtk::Label>(pick(hu, "This device", "Ez az eszköz"));
  deviceLabel->set_xalign(0);
  deviceLabel->get_style_context()->add_class("account-muted");
  card->pack_start(*deviceLabel, Gtk::PACK_SHRINK);
  // Widgets marked this way are skipped by the show_all at the end of build, so they stay hidden
  // until apply decides. Without the mark they would all appear at once, whatever the status.
  progress_.set_no_show_all(true);
  card->pack_start(progress_, Gtk::PACK_SHRINK);
  deviceNick_.set_name("E2eDeviceNickname");
  deviceNick_.set_xalign(0);
  deviceNick_.set_no_show_all(true);
  deviceNick_.get_style_context()->add_class("e2e-key-nick");
  card->pack_start(deviceNick_, Gtk::PACK_SHRINK);
  accountLabel_.set_text(pick(hu, "Account key", "Fiók kulcsa"));
  accountLabel_.set_xalign(0);
  accountLabel_.set_no_show_all(true);
  accountLabel_.get_style_context()->add_class("account-muted");
  card->pack_start(accountLabel_, Gtk::PACK_SHRINK);
  accountNick_.set_name("E2eAccountNickname");
  accountNick_.set_xalign(0);
  accountNick_.set_no_show_all(true);
  accountNick_.get_style_context()->add_class("e2e-key-nick");
  accountNick_.get_style_context()->add_class("account");
  card->pack_start(accountNick_, Gtk::PACK_SHRINK);

  bannerBox_.set_no_show_all(true);
  bannerBox_.get_style_context()->add_class("e2e-key-banner");
  auto* bannerHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bannerHead->pack_start(bannerIcon_, Gtk::PACK_SHRINK);
  bannerTitle_.set_xalign(0);
  bannerTitle_.set_line_wrap(true);
  bannerTitle_.get_style_context()->add_class("e2e-key-banner-title");
  bannerHead->pack_start(bannerTitle_, Gtk::PACK_EXPAND_WIDGET);
  // show_all on the page stops at the banner box because of its no-show-all mark and never reaches
  // the children. They are therefore shown here and below, so that making the box visible later
  // reveals its contents.
  bannerHead->show_all();
  bannerBox_.pack_start(*bannerHead, Gtk::PACK_SHRINK);
  bannerBody_.set_name("E2eKeyBannerBody");
  bannerBody_.set_xalign(0);
  bannerBody_.set_line_wrap(true);
  bannerBody_.show();
  bannerBox_.pack_start(bannerBody_, Gtk::PACK_SHRINK);
  bannerAction_.set_label(pick(hu, "Link another device", "Másik eszköz csatolása"));
  bannerAction_.set_image_from_icon_name(kE2eLinkDeviceIcon, Gtk::ICON_SIZE_BUTTON);
  bannerAction_.set_always_show_image(true);  // GTK hides a labelled button's image by default
  bannerAction_.set_halign(Gtk::ALIGN_START);
  bannerAction_.set_no_show_all(true);
  // Always asks for the show request, because apply makes this button visible only for a mismatch.
  bannerAction_.signal_clicked().connect([this] { tasks_.spawn(openLinkDevice(true)); });
  bannerBox_.pack_start(bannerAction_, Gtk::PACK_SHRINK);
  card->pack_start(bannerBox_, Gtk::PACK_SHRINK);

  unpublishedNote_.set_text(pick(hu,
                                 "No account key is published yet. This device will register its key when encryption is used.", "Még nincs közzétéve fiókkulcs. Ez az eszköz akkor regisztrálja a kulcsát, amikor titkosítást használsz."));
  unpublishedNote_.set_xalign(0);
  unpublishedNote_.set_line_wrap(true);
  unpublishedNote_.set_no_show_all(true);
  unpublishedNote_.get_style_context()->add_class("account-muted");
  card->pack_start(unpublishedNote_, Gtk::PACK_SHRINK);

  auto* note = Gtk::make_managed<Gtk::Label>(pick(
      hu,
      "Every device on this account must share the same encryption key so chats, media, and backups stay consistent and readable.", "A fiók minden eszközének ugyanazt a titkosítási kulcsot kell használnia, hogy a csevegések, média és mentések konzisztensek és olvashatók maradjanak."));
  note->set_xalign(0);
  note->set_line_wrap(true);
  note->get_style_context()->add_class("account-muted");
  card->pack_start(*note, Gtk::PACK_SHRINK);
  card->pack_start(*makeRow(linkRow_, "computer-symbolic", pick(hu, "Link another device", "Másik eszköz csatolása"),
                            pick(hu,
                                 "Share your encryption key so another device can read your encrypted chats", "Oszd meg a titkosítási kulcsodat, hogy egy másik eszköz is olvashassa a titkosított csevegéseidet")),
                   Gtk::PACK_SHRINK);
  // The status is read at the moment of the click, not when the row is built, so the show request
  // is sent only if the latest comparison found a mismatch.
  linkRow_.signal_clicked().connect([this] { tasks_.spawn(openLinkDevice(status_.compared && status_.mismatch)); });
  card->pack_start(*makeRow(backupRow_, "weather-overcast-symbolic",
                            pick(hu, "Recovery phrase & backup", "Helyreállító mondat és mentés"),
                            pick(hu,
                                 "Save or restore your encryption keys with a 12-word phrase", "Titkosítási kulcsok mentése vagy visszaállítása 12 szóval")),
                   Gtk::PACK_SHRINK);
  backupRow_.signal_clicked().connect([this] { tasks_.spawn(openBackup()); });
  scroller->add(*card);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// Redraws everything that depends on the status and can be called repeatedly. Each branch must
// undo what an earlier status may have left, since the same widgets are reused.
void SettingsE2eKeyScreen::apply(const E2eKeyNicknameStatus& s) {
  // refresh passes status_ itself, so s can be an alias of the member; do not reset status_ before
  // this copy.
  status_ = s;
  const bool hu = hungarian_;
  // The bar replaces the nickname only while there is none to show. A reload with a known nickname
  // keeps it on screen, and an empty one outside loading becomes a dash.
  const bool showProgress = loading_ && s.deviceNickname.empty();
  progress_.set_visible(showProgress);
  deviceNick_.set_visible(!showProgress);
  deviceNick_.set_text(s.deviceNickname.empty() ? "\u2014" : s.deviceNickname);
  auto ctx = deviceNick_.get_style_context();
  ctx->remove_class("mismatch");
  ctx->remove_class("match");
  // Green needs a finished comparison, a published account key and a device nickname; anything
  // short of that, other than a mismatch, keeps the neutral colour.
  if (s.compared && s.mismatch)
    ctx->add_class("mismatch");
  else if (s.compared && s.accountPublished && !s.deviceNickname.empty())
    ctx->add_class("match");
  // A published key may come without a nickname, and then both account lines stay hidden.
  const bool showAccount = s.accountPublished && s.accountNickname.has_value();
  accountLabel_.set_visible(showAccount);
  accountNick_.set_visible(showAccount);
  accountNick_.set_text(s.accountNickname.value_or(""));

  // The order of the tests matters: nothing is claimed before a comparison, and a mismatch wins
  // over the published flag. For example, compared true, mismatch false and accountPublished false
  // gives unpublished, which shows the note instead of the banner.
  banner_ = !s.compared ? Banner::none
            : s.mismatch ? Banner::mismatch
            : s.accountPublished ? Banner::match
                                 : Banner::unpublished;
  auto bctx = bannerBox_.get_style_context();
  bctx->remove_class("error");
  bctx->remove_class("ok");
  bannerBox_.set_visible(banner_ == Banner::mismatch || banner_ == Banner::match);
  bannerAction_.set_visible(banner_ == Banner::mismatch);
  unpublishedNote_.set_visible(banner_ == Banner::unpublished);
  if (banner_ == Banner::mismatch) {
    bctx->add_class("error");
    bannerIcon_.set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
    bannerTitle_.set_text(pick(hu, "Keys must match on all devices", "A kulcsoknak minden eszközön egyezniük kell"));
    bannerBody_.set_text(E2eKeyScreenTexts::mismatchBody(s, hu));
  } else if (banner_ == Banner::match) {
    bctx->add_class("ok");
    bannerIcon_.set_from_icon_name("security-high-symbolic", Gtk::ICON_SIZE_BUTTON);
    bannerTitle_.set_text(pick(hu, "Keys match \u2014 good for multi-device consistency",
                               "A kulcsok egyeznek \u2014 jó a több eszközös konzisztenciához"));
    bannerBody_.set_text(pick(hu,
                              "This device uses the same encryption key as your account. Encrypted chats stay readable across your devices.", "Ez az eszköz ugyanazt a titkosítási kulcsot használja, mint a fiókod. A titkosított csevegések olvashatók maradnak az eszközeiden."));
  }
}

// Runs the refresh action between two redraws. It does not use a result from the action: new
// values arrive through the watched provider, and the final apply only redraws the stored status
// with loading off.
Task<void> SettingsE2eKeyScreen::refresh() {
  loading_ = true;
  apply(status_);
  try {
    if (actions_.refresh) {
      auto t = actions_.refresh();
      co_await platform::guarded(life_, std::move(t));
    }
  } catch (const platform::OwnerGone&) {
    // The screen is gone at this point, so this handler must come before the general one, which
    // writes to members.
    throw;
  } catch (...) {
    // A failure ends the loading state just as success does, so the bar gives way to the last
    // known nickname or the dash; the exception then goes on to whoever awaits the refresh.
    loading_ = false;
    pulse_.cancel();
    apply(status_);
    throw;
  }
  loading_ = false;
  pulse_.cancel();
  apply(status_);
}

// Optionally sends the show request, then opens the link screen, then refreshes, each step waiting
// for the one before. An exception from opening the link screen skips the refresh.
Task<void> SettingsE2eKeyScreen::openLinkDevice(bool showRequest) {
  if (showRequest && actions_.sendShowRequest) {
    try {
      auto t = actions_.sendShowRequest();
      co_await platform::guarded(life_, std::move(t));
    } catch (const platform::OwnerGone&) {
      // Kept apart from the handler below, which swallows errors: carrying on after the owner is
      // gone would touch the counter and the actions of a destroyed screen.
      throw;
    } catch (...) {
      // A failed show request never keeps the link screen closed.
    }
  }
  // Counts attempts to open, after the show request has ended either way, and also when no open
  // action is set.
  ++linkOpens_;
  if (actions_.openLinkDevice) {
    auto t = actions_.openLinkDevice(showRequest);
    co_await platform::guarded(life_, std::move(t));
  }
  auto r = refresh();
  co_await platform::guarded(life_, std::move(r));
}

Task<void> SettingsE2eKeyScreen::openBackup() {
  if (actions_.openBackup) {
    auto t = actions_.openBackup();
    co_await platform::guarded(life_, std::move(t));
  }
  // Restoring from a backup can change this device's key, so the comparison is run again once the
  // backup action completes.
  auto r = refresh();
  co_await platform::guarded(life_, std::move(r));
}

}  // namespace vantrel
