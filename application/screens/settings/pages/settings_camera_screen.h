#pragma once
// "Camera": the default quality at which videos are uploaded (the capture preview can still
// change it for one clip). The shutter sound and stabilisation have no control here: they keep
// their stored values and follow only the account's synchronised settings.
#include <string_view>

#include "application/core/upload/upload_video_settings.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsCameraScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsCameraScreen";
  SettingsCameraScreen();
  SettingsChoicePicker<UploadVideoQuality>& qualityPicker() { return *quality_; }

 private:
  platform::state::WatchScope scope_;
  SettingsChoicePicker<UploadVideoQuality>* quality_ = nullptr;
};

}  // namespace vantrel
