#pragma once
// "Language": the device's language, English or Hungarian. A tap on a row sets the choice (also
// the current one); the whole interface, this page included, redraws in the new language.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <string_view>

#include "application/l10n/app_localizations.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsListTile;

class LanguageSettingsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "LanguageSettingsScreen";
  LanguageSettingsScreen();
  SettingsListTile& row(AppLanguage l) { return *rows_[static_cast<int>(l)]; }
  // The highlighted row's choice.
  AppLanguage highlighted() const { return highlighted_; }
  std::string pageTitle() const { return title_; }

 private:
  void sync(AppLanguage current);
  platform::state::WatchScope scope_;
  std::array<SettingsListTile*, 3> rows_{};
  std::array<Gtk::Label*, 3> titles_{};
  std::array<Gtk::Label*, 3> marks_{};
  AppLanguage highlighted_ = AppLanguage::system;
  std::string title_;
};

}  // namespace vantrel
