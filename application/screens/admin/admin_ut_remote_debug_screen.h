#pragma once
// "UT remote debug": the field telemetry's sessions on the server, for admins only (others see
// "—" and nothing is requested): the ingest switch, one card per session that opens its raw JSON,
// and deleting a session. `UtDebugDetailScreen` shows one session's JSON with a copy button.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;

class AdminUtRemoteDebugScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminUtRemoteDebugScreen";
  AdminUtRemoteDebugScreen();
  ~AdminUtRemoteDebugScreen() override;

  const std::vector<std::string>& shownSessions() const { return shown_; }
  Gtk::Widget* cardOf(const std::string& sessionId) const;
  Gtk::Button* deleteOf(const std::string& sessionId) const;
  const Gtk::Label& banner() const { return banner_; }

 private:
  void rebuild();
  platform::Task<void> open(std::string sessionId);
  platform::Task<void> remove(std::string sessionId);

  platform::state::WatchScope scope_;
  bool admin_ = false;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label banner_, failure_;
  std::vector<std::string> shown_;
  std::vector<std::pair<std::string, std::pair<Gtk::Widget*, Gtk::Button*>>> cards_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

class UtDebugDetailScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "UtDebugDetailScreen";
  // `json`: the session's text as the list built it.
  explicit UtDebugDetailScreen(std::string json);
  ~UtDebugDetailScreen() override;
  const std::string& text() const { return json_; }
  Gtk::Button& copyButton() { return copy_; }

 private:
  std::string json_;
  Gtk::Button copy_;
  std::unique_ptr<DesktopBack> back_;
};

}  // namespace vantrel
