#pragma once
// "Car": car reading mode, reading incoming messages aloud and where that speech plays, the car
// icon in chats, the altitude bubble with its unit and calibration (a stepper, a reset and a
// one-tap match of the current GPS altitude to sea level), then the quick replies: their size
// and the list itself (add, edit, delete, drag to reorder, restore the defaults). Every control
// writes a car preference; the page keeps only its GPS-busy mark.
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsCard;
class SettingsListTile;
class SettingsSwitchTile;

// "+7", "0", "-7": a sign only for positive offsets.
std::string formatCarOffsetLabel(int meters);

class SettingsCarScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsCarScreen";
  // How long a GPS match waits for a position before it gives up.
  static constexpr std::chrono::seconds kGpsLimit{20};
  SettingsCarScreen();

  SettingsSwitchTile& modeSwitch() { return *mode_; }
  SettingsChoicePicker<CarQuickReplySize>& sizePicker() { return *size_; }
  // The stepper: -1, -5, +5, +1 in that order.
  Gtk::Button& stepButton(int index) { return *steps_.at(static_cast<std::size_t>(index)); }
  std::string offsetText() const { return std::string(offset_->get_text()); }
  Gtk::Button& resetButton() { return *reset_; }
  Gtk::Button& gpsButton() { return *gps_; }
  bool gpsBusy() const { return gpsBusy_; }
  SettingsListTile& restoreDefaultsRow() { return *restore_; }
  std::size_t replyRowCount() const { return replyRows_.size(); }
  Gtk::Widget& replyRow(std::size_t i) { return *replyRows_.at(i).row; }
  Gtk::Button& replyDelete(std::size_t i) { return *replyRows_.at(i).remove; }
  // The row a drag of `i`'s handle by dy pixels drops on, counted before the row is taken out.
  int dropIndexFor(std::size_t i, double dy) const;

 private:
  struct ReplyRow {
    Gtk::Widget* row = nullptr;
    Gtk::EventBox* handle = nullptr;
    Gtk::Button* edit = nullptr;
    Gtk::Button* remove = nullptr;
  };
  void sync();
  void rebuildReplies(const std::vector<std::string>& replies);
  platform::Task<void> editReply(std::optional<int> index, std::string initial);
  platform::Task<void> matchSeaLevelFromGps();
  void setGpsBusy(bool busy);

  platform::state::WatchScope scope_;
  bool hu_ = false;
  SettingsSwitchTile* mode_ = nullptr;
  SettingsSwitchTile* tts_ = nullptr;
  SettingsSwitchTile* icon_ = nullptr;
  SettingsSwitchTile* bubble_ = nullptr;
  SettingsListTile* outputRow_ = nullptr;
  SettingsListTile* unitRow_ = nullptr;
  SettingsChoicePicker<CarReadingTtsOutput>* output_ = nullptr;
  SettingsChoicePicker<CarAltitudeUnit>* unit_ = nullptr;
  SettingsChoicePicker<CarQuickReplySize>* size_ = nullptr;
  std::vector<Gtk::Button*> steps_;
  Gtk::Label* offset_ = nullptr;
  Gtk::Button* reset_ = nullptr;
  Gtk::Button* gps_ = nullptr;
  Gtk::Label* gpsLabel_ = nullptr;
  Gtk::Spinner* gpsSpinner_ = nullptr;
  bool gpsBusy_ = false;
  Gtk::Box* repliesBox_ = nullptr;
  Gtk::Label* noReplies_ = nullptr;
  std::vector<ReplyRow> replyRows_;
  std::vector<std::string> shownReplies_;
  SettingsListTile* addReply_ = nullptr;
  SettingsListTile* restore_ = nullptr;
  double dragStartY_ = 0;
  platform::Lifetime life_;
};

}  // namespace vantrel
