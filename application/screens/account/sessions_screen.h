#pragma once
// The devices where the account is signed in, with sign-out of one other device, of all other
// devices, or of every device including this one.
#include <string_view>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/session/auth_session.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// "Active now", "5m ago", "14:05", "3d ago", "Mar 4" by the time since `lastSeen`.
std::string sessionLastSeenText(Timestamp now, Timestamp lastSeen, const std::string& locale);
// The icon of a platform name ("windows", "linux", ...); a generic devices icon otherwise.
std::string sessionPlatformIcon(const std::string& platform);
// One of the five tile colours ("EDE9FF" ...), picked by a hash of the platform.
std::string sessionTileColour(const std::string& platform);
std::string sessionSubtitle(const AuthSession& s, Timestamp now, const std::string& locale);
std::string signOutOthersLabel(int count);

class SessionsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SessionsScreen";
  SessionsScreen();
  ~SessionsScreen() override;

  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::vector<AuthSession>>& sessions() const { return sessions_; }
  // The list's buttons (null when not shown).
  Gtk::Button* othersButton() { return others_; }
  Gtk::Button* allButton() { return all_; }
  Gtk::Button* revokeButtonFor(const std::string& sessionId);
  Gtk::Button& refreshButton() { return refresh_; }

  platform::Task<void> load();
  platform::Task<void> revokeOne(AuthSession session);
  platform::Task<void> revokeOthers();
  platform::Task<void> revokeAll();

 private:
  platform::Task<void> signOutAndReload(std::string path, std::string doneText);
  void rebuild();
  Gtk::Widget* makeRow(const AuthSession& s);

  std::optional<std::vector<AuthSession>> sessions_;
  bool loading_ = true;
  std::optional<std::string> error_;
  Gtk::Button refresh_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button* others_ = nullptr;
  Gtk::Button* all_ = nullptr;
  std::vector<std::pair<std::string, Gtk::Button*>> revokeButtons_;
  platform::Lifetime life_;  // last: its coroutines stop before any member goes
};

}  // namespace vantrel
