#pragma once
// "Read aloud": the feature switch, the chat icon and highlight, the reading language, the
// natural voice's default gender with one row per downloadable voice pack (download progress
// shown in the row), a preview, the four text-shaping switches and a voice-engine warm-up. Every
// control writes a read-aloud preference or calls the read-aloud or voice-pack service; the page
// keeps only what it shows.
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/read_aloud/read_aloud_feature.h"
#include "application/core/read_aloud/read_aloud_speech.h"
#include "application/core/read_aloud/voice_pack_catalog.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "application/services/read_aloud/voice_pack_service.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsListTile;
class SettingsSwitchTile;

// One pack row's subtitle and whether a tap starts its download.
struct VoicePackRowView {
  std::string subtitle;
  bool tappable = false;
  bool spinning = false;
  bool installed = false;
};
VoicePackRowView voicePackRowView(const ReadAloudVoicePackDef& pack, bool installed,
                                  const ReadAloudVoicePackDownloadState& download, bool hu);

class SettingsReadAloudScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsReadAloudScreen";
  SettingsReadAloudScreen();

  SettingsSwitchTile& enabledSwitch() { return *enabled_; }
  SettingsSwitchTile& chatIconSwitch() { return *chatIcon_; }
  SettingsChoicePicker<ReadAloudLanguageMode>& languagePicker() { return *language_; }
  SettingsListTile& packRow(std::size_t index) { return *packRows_.at(index).tile; }
  std::string packSubtitle(std::size_t index) const;
  bool preparing() const { return preparing_; }

 private:
  struct PackRow {
    SettingsListTile* tile = nullptr;
    Gtk::Label* mark = nullptr;
    Gtk::Spinner* spinner = nullptr;
  };
  void syncPacks();
  platform::Task<void> refreshInstalledPacks();
  platform::Task<void> downloadPack(ReadAloudVoicePackDef pack);
  platform::Task<void> prepareVoiceEngine();
  void syncSwitches();

  platform::state::WatchScope scope_;
  bool hu_ = false;
  SettingsSwitchTile* enabled_ = nullptr;
  SettingsSwitchTile* chatIcon_ = nullptr;
  SettingsSwitchTile* highlight_ = nullptr;
  SettingsSwitchTile* slang_ = nullptr;
  SettingsSwitchTile* accent_ = nullptr;
  SettingsSwitchTile* intro_ = nullptr;
  SettingsSwitchTile* opponent_ = nullptr;
  SettingsListTile* languageRow_ = nullptr;
  SettingsChoicePicker<ReadAloudLanguageMode>* language_ = nullptr;
  SettingsChoicePicker<PiperVoiceGender>* gender_ = nullptr;
  std::vector<PackRow> packRows_;
  SettingsListTile* preview_ = nullptr;
  SettingsListTile* prepare_ = nullptr;
  Gtk::Spinner* prepareSpinner_ = nullptr;
  Gtk::Label* prepareChevron_ = nullptr;
  std::map<std::string, bool> installed_;
  bool preparing_ = false;
  platform::Lifetime life_;
};

}  // namespace vantrel
