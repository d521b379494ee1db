/*
 * Builds a settings page with one card, an explaining tile above a three-way picker for the
 * default video upload quality. The picker starts from the provider's value, a choice goes back
 * through the provider's notifier, and a watch carries later values into the picker.
 */
#include "application/screens/settings/pages/settings_camera_screen.h"

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_tiles.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

constexpr unsigned kVideoUploadAccent = 0xFF7C6FF0u;

}  // namespace

SettingsCameraScreen::SettingsCameraScreen()
    : SettingsPageFrame(std::string(kPageType), AppLocalizations::of().isHungarian() ? "Kamera" : "Camera"),
      scope_(appProviderContainer()) {
  // Read once while the page is built, so its texts keep this language for as long as the page
  // exists.
  const bool hu = AppLocalizations::of().isHungarian();
  auto& c = appProviderContainer();
  auto* lead = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("video-display-symbolic", "VideoUpload"),
      *settingsTileTitle(tr(hu, "Video upload quality", "Videó feltöltési minőség")),
      tr(hu, "Default when sending videos — change for one clip in the editor",
         "Alapértelmezett küldéskor — egy kliphez a szerkesztőben változtatható"));
  quality_ = Gtk::make_managed<SettingsChoicePicker<UploadVideoQuality>>(
      std::vector<SettingsChoice<UploadVideoQuality>>{
          {UploadVideoQuality::sd, "SD", "video-x-generic-symbolic"},
          {UploadVideoQuality::hd, "HD", "video-display-symbolic"},
          {UploadVideoQuality::twoK, "2K", "starred-symbolic"}},
      scope_.read(uploadVideoQualityProvider), [&c](const UploadVideoQuality& q) {
        // The setter's result is detached, so the click handler neither waits for it nor looks at
        // it.
        platform::state::notifierOf(c, uploadVideoQualityProvider).setQuality(q).detach();
      });
  quality_->setAccent(kVideoUploadAccent);
  quality_->set_margin_start(14);
  quality_->set_margin_end(14);
  quality_->set_margin_bottom(14);
  // Follows values set outside this page as well. It comes after quality_ is assigned because the
  // callback dereferences that pointer.
  scope_.watch(uploadVideoQualityProvider, [this](UploadVideoQuality q) { quality_->setValue(q); });
  addSection(tr(hu, "Video uploads", "Videó feltöltés"), {lead, quality_});
  show_all();
}

}  // namespace vantrel
