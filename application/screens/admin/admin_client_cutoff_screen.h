#pragma once
// "Client cutoff": the latest published client and the server's minimum client version, a new
// minimum picked on three number wheels and saved after a confirmation (which warns when it is
// above the latest published client), and clearing it. Clients below the minimum cannot sign in.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;
class PastelIconButton;
class SemverRadialPicker;

// The confirmation's text for saving `version` (the second paragraph when it is above `live`).
std::string clientCutoffSaveMessage(const std::string& version, const std::optional<std::string>& live, bool hu);

class AdminClientCutoffScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminClientCutoffScreen";
  AdminClientCutoffScreen();
  ~AdminClientCutoffScreen() override;

  SemverRadialPicker* picker() const { return picker_; }
  Gtk::Button* saveButton() const { return save_; }
  Gtk::Button* clearButton() const { return clear_; }
  Gtk::Widget* useLiveButton() const { return useLive_; }
  const Gtk::Label& minimumValue() const { return minimum_; }
  const std::string& draftVersion() const { return draft_; }
  bool showsDash() const { return dash_; }

 private:
  void sync();
  platform::Task<void> onSavePressed();
  platform::Task<void> onClearPressed();
  platform::Task<void> save(std::optional<std::string> version);

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false, saving_ = false;
  std::string draft_;
  SemverRadialPicker* picker_ = nullptr;
  Gtk::Button* save_ = nullptr;
  Gtk::Button* clear_ = nullptr;
  Gtk::Widget* useLive_ = nullptr;
  Gtk::Label live_, minimum_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
