#include "application/screens/app_update/app_update_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "application/core/app_update/app_update_format.h"
#include "application/core/app_update/app_update_notifier.h"
#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/app_update_texts.h"
#include "application/screens/app_update/app_update_cards.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/state/state.h"

namespace vantrel {

using Phase = AppUpdatePhase;
using T = AppUpdateText;

namespace {

std::string say(T t) { return appUpdateText(t); }

AppUpdateNotifier& updates() { return platform::state::notifierOf(appProviderContainer(), appUpdateProvider); }

void collect(Gtk::Widget& w, std::vector<std::string>& out) {
  if (!w.get_visible() || !w.get_child_visible()) return;
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collect(*child, out);
}

Gtk::Widget* byName(Gtk::Widget& w, const std::string& name) {
  if (w.get_name() == name && w.get_visible()) return &w;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children())
      if (auto* hit = byName(*child, name)) return hit;
  return nullptr;
}

Gtk::Spinner* spinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->start();
  s->set_size_request(18, 18);
  return s;
}

}  // namespace

// What the blocks of the page depend on; a change of anything else (progress) updates in place.
struct AppUpdateScreen::Shape {
  Phase phase;
  bool rollback;
  std::optional<RemoteReleaseInfo> remote;
  std::optional<RemoteReleaseInfo> installedRelease;
  std::optional<StoredInstallRelease> previous;
  std::optional<std::string> error;
  std::optional<std::string> localFile;
  std::int64_t installedBuild;
  std::string installedLabel;
  bool skipped;
  bool hungarian;
  bool operator==(const Shape&) const = default;
};

AppUpdateScreen::AppUpdateScreen(bool forced)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), forced_(forced), scope_(appProviderContainer()) {
  set_name("AppUpdateScreen");
  get_style_context()->add_class("app-page");
  ensureAppUpdateStyles();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content_.set_margin_top(8);
  content_.set_margin_bottom(24);
  scroller->add(content_);
  if (forced_) {
    // No back button: only the end of the cutoff leaves this page.
    auto* noBack = Gtk::make_managed<Gtk::Box>();
    pack_start(*Gtk::make_managed<SettingsPageScaffold>(say(T::updateRequired), *scroller, noBack), Gtk::PACK_EXPAND_WIDGET);
  } else {
    pack_start(*Gtk::make_managed<SettingsPageScaffold>(say(T::screenTitle), *scroller), Gtk::PACK_EXPAND_WIDGET);
    back_ = std::make_unique<DesktopBack>(*this);
  }
  render(scope_.watch(appUpdateProvider, [this](const AppUpdateSnapshot& s) { render(s); }));
  scope_.listen(appUpdateAutoDownloadProvider, [this](const bool*, const bool& on) {
    if (autoDownload_) autoDownload_->setValue(on);
  });
  show_all();
  // After the first frame: a stale error goes, and an automatic check runs.
  platform::state::addPostFrameCallback([this] { updates().spawn(updates().onUpdateScreenOpened()); },
                                        [alive = life_.token()] { return !alive.expired(); });
}

AppUpdateScreen::~AppUpdateScreen() = default;

Gtk::Button* AppUpdateScreen::button(const std::string& name) {
  return dynamic_cast<Gtk::Button*>(byName(content_, name));
}

std::vector<std::string> AppUpdateScreen::shownTexts() {
  std::vector<std::string> out;
  collect(*this, out);
  return out;
}

void AppUpdateScreen::add(Gtk::Widget& w) {
  content_.pack_start(w, Gtk::PACK_SHRINK);
  w.show_all();
}

void AppUpdateScreen::render(const AppUpdateSnapshot& s) {
  Shape next{s.phase, s.rollbackMode, s.remote, s.installedRelease, s.previousRelease, s.errorMessage, s.localFilePath,
             s.installedBuildNumber, s.installedLabel, s.offeredBuildSkipped(), AppLocalizations::of().isHungarian()};
  if (!shape_ || !(*shape_ == next)) {
    shape_ = std::make_unique<Shape>(std::move(next));
    buildBlocks(s);
  }
  updateProgress(s);
}

void AppUpdateScreen::buildBlocks(const AppUpdateSnapshot& s) {
  if (installedChangelog_) installedExpanded_ = installedChangelog_->expanded();
  // Often inside a click of a button it replaces: the old blocks are freed on the next idle.
  discardChildren(content_);
  installedChangelog_ = nullptr;
  autoDownload_ = nullptr;
  percent_ = nullptr;
  bytes_ = nullptr;
  eta_ = nullptr;
  bar_ = nullptr;

  if (forced_) add(*Gtk::make_managed<AppUpdateInfoCard>("dialog-warning-symbolic", say(T::updateRequired), "",
                                                          say(T::requiredBody)));
  auto* installed = Gtk::make_managed<AppUpdateInfoCard>(
      "computer-symbolic", say(T::installedVersion), s.installedLabel.empty() ? "\u2014" : s.installedLabel,
      s.installedBuildNumber >= 1 ? std::optional(say(T::buildPrefix) + std::to_string(s.installedBuildNumber))
                                  : std::nullopt);
  add(*installed);
  if (!s.rollbackMode && s.installedRelease && !s.installedRelease->changelog.empty()) {
    installedChangelog_ = Gtk::make_managed<ChangelogCard>(say(T::inThisVersion), s.installedRelease->changelog, true,
                                                           installedExpanded_);
    installedChangelog_->set_name("InstalledChangelog");
    add(*installedChangelog_);
  }
  buildPhaseBlock(s);

  const bool allowed = updatePlatformAllowsInAppDownload(currentUpdatePlatform());
  if (!forced_ && allowed) {
    auto& c = appProviderContainer();
    autoDownload_ = Gtk::make_managed<SettingsSwitchTile>(
        *Gtk::make_managed<SettingsPastelIcon>("folder-download-symbolic", "AppUpdateAutoDownload"),
        *settingsTileTitle(say(T::autoDownloadTitle)), say(T::autoDownloadSubtitle),
        c.read(appUpdateAutoDownloadProvider),
        [](bool on) { platform::state::notifierOf(appProviderContainer(), appUpdateAutoDownloadProvider).setEnabled(on); });
    autoDownload_->set_name("AppUpdateAutoDownload");
    auto* card = Gtk::make_managed<SettingsCard>();
    card->addRow(*autoDownload_);
    card->set_margin_start(16);
    card->set_margin_end(16);
    card->set_margin_bottom(12);
    add(*card);
  }
  if (!forced_ && allowed && s.previousRelease && s.previousRelease->buildNumber < s.installedBuildNumber && !s.rollbackMode &&
      s.phase != Phase::downloading && s.phase != Phase::installing) {
    auto* rollback = Gtk::make_managed<AppUpdateInfoCard>("edit-undo-symbolic", say(T::previousVersion),
                                                          s.previousRelease->label, say(T::installedBefore));
    auto* revert = appUpdateOutlinedButton(say(T::revertTo) + s.previousRelease->label, "AppUpdateRevert");
    revert->signal_clicked().connect([] { updates().spawn(updates().startDownload(true)); });
    rollback->setBottom(*revert);
    add(*rollback);
  }
  auto* check = appUpdateFilledButton(say(T::checkForUpdates), "AppUpdateCheck");
  check->set_sensitive(s.phase != Phase::checking);
  check->set_margin_start(16);
  check->set_margin_end(16);
  check->set_margin_top(4);
  check->signal_clicked().connect([] { updates().spawn(updates().checkForUpdates(true)); });
  add(*check);
}

void AppUpdateScreen::buildPhaseBlock(const AppUpdateSnapshot& s) {
  switch (s.phase) {
    case Phase::idle:
      add(*Gtk::make_managed<AppUpdateInfoCard>("software-update-available-symbolic", say(T::updates), say(T::tapCheck)));
      break;
    case Phase::checking: {
      auto* card = Gtk::make_managed<AppUpdateInfoCard>("view-refresh-symbolic", say(T::checking), "\u2026");
      card->setTrailing(*spinner());
      add(*card);
      break;
    }
    case Phase::upToDate: {
      auto* card = Gtk::make_managed<AppUpdateInfoCard>("emblem-ok-symbolic", say(T::upToDate), say(T::latestBuild));
      auto* ok = Gtk::make_managed<Gtk::Image>();
      ok->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
      ok->set_pixel_size(22);
      ok->get_style_context()->add_class("app-update-ok");
      card->setTrailing(*ok);
      add(*card);
      break;
    }
    case Phase::updateAvailable:
      addReleaseCard(s);
      if (s.errorMessage && !s.errorMessage->empty()) addErrorCard(s);
      addWhatsNew(s);
      break;
    case Phase::downloading:
      addReleaseCard(s);
      addProgressCard(s);
      addWhatsNew(s);
      break;
    case Phase::downloadComplete: {
      addReleaseCard(s);
      addWhatsNew(s);
      add(*Gtk::make_managed<AppUpdateInfoCard>("system-reboot-symbolic", say(T::readyToRestart),
                                                s.remote ? s.remote->label : std::string(), s.localFilePath));
      break;
    }
    case Phase::installing: {
      auto* card = Gtk::make_managed<AppUpdateInfoCard>("system-software-install-symbolic", say(T::installing), "\u2026");
      card->setTrailing(*spinner());
      add(*card);
      break;
    }
    case Phase::error:
      if (s.remote && s.remote->buildNumber >= s.installedBuildNumber) addReleaseCard(s);
      addErrorCard(s);
      break;
  }
}

void AppUpdateScreen::addReleaseCard(const AppUpdateSnapshot& s) {
  if (!s.remote) return;
  const auto& l10n = AppLocalizations::of();
  auto* card = Gtk::make_managed<AppUpdateInfoCard>(
      "software-update-available-symbolic", s.rollbackMode ? l10n.appUpdatesRollbackTitle() : l10n.appUpdatesAvailableTitle(),
      s.remote->label, formatByteSize(s.remote->sizeBytes));
  const bool allowed = updatePlatformAllowsInAppDownload(currentUpdatePlatform());
  if (s.phase == Phase::updateAvailable && !s.rollbackMode && allowed) {
    auto* b = appUpdateFilledButton(l10n.appUpdatesDownload(), "AppUpdateDownload");
    b->signal_clicked().connect([] { updates().spawn(updates().startDownload(false)); });
    card->addButton(*b);
  }
  if (s.phase == Phase::updateAvailable && !s.rollbackMode && !forced_ && !s.offeredBuildSkipped()) {
    auto* b = appUpdateTextButton(l10n.appUpdatesSkipVersion(), "AppUpdateSkip");
    b->signal_clicked().connect([] { updates().skipCurrentUpdate(); });
    card->addButton(*b);
  }
  if (s.phase == Phase::downloadComplete && allowed) {
    auto* b = appUpdateFilledButton(l10n.appUpdatesRestartNow(), "AppUpdateRestart");
    b->signal_clicked().connect([] { updates().spawn(updates().installUpdate()); });
    card->addButton(*b);
  }
  if (s.phase == Phase::downloading && allowed) {
    auto* b = appUpdateTextButton(l10n.appUpdatesCancelDownload(), "AppUpdateCancel");
    b->signal_clicked().connect([] { updates().cancelDownload(); });
    card->addButton(*b);
  }
  add(*card);
}

void AppUpdateScreen::addErrorCard(const AppUpdateSnapshot& s) {
  auto* card = Gtk::make_managed<AppUpdateInfoCard>(
      "dialog-error-symbolic", say(T::updateFailed),
      formatAppUpdateErrorMessage(AppLocalizations::of().isHungarian(), s.errorMessage));
  card->set_name("AppUpdateErrorCard");
  card->markError();
  add(*card);
}

void AppUpdateScreen::addWhatsNew(const AppUpdateSnapshot& s) {
  if (!s.remote || s.rollbackMode || s.remote->changelog.empty()) return;
  auto* card = Gtk::make_managed<ChangelogCard>(say(T::whatsNew), s.remote->changelog, false, true);
  card->set_name("WhatsNewChangelog");
  add(*card);
}

void AppUpdateScreen::addProgressCard(const AppUpdateSnapshot& s) {
  auto* card = Gtk::make_managed<AppUpdateInfoCard>("folder-download-symbolic", say(T::downloadingUpdate), "0%");
  percent_ = &card->value();
  auto* figures = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  bytes_ = Gtk::make_managed<DownloadByteSizePair>(s.bytesReceived, s.totalBytes, "app-update-detail");
  eta_ = Gtk::make_managed<Gtk::Label>();
  eta_->get_style_context()->add_class("app-update-detail");
  figures->pack_start(*bytes_, Gtk::PACK_SHRINK);
  figures->pack_start(*eta_, Gtk::PACK_SHRINK);
  card->setDetailWidget(*figures);
  bar_ = Gtk::make_managed<Gtk::ProgressBar>();
  bar_->get_style_context()->add_class("app-update-bar");
  card->setBottom(*bar_);
  card->set_name("AppUpdateProgressCard");
  // The first time it appears it slides in from just above its place.
  auto* entrance = Gtk::make_managed<Gtk::Revealer>();
  entrance->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  entrance->set_transition_duration(progressEntered_ ? 0 : 320);
  entrance->add(*card);
  add(*entrance);
  entrance->set_reveal_child(true);
  progressEntered_ = true;
}

void AppUpdateScreen::updateProgress(const AppUpdateSnapshot& s) {
  if (!percent_) return;
  percent_->set_text(std::to_string(progressPercent(s)) + "%");
  bytes_->set(s.bytesReceived, s.totalBytes);
  eta_->set_text(say(T::etaSeparator) + formatEta(s.eta));
  bar_->set_fraction(s.progress());
}

}  // namespace vantrel
