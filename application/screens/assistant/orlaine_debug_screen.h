#pragma once
// "Orlaine raw responses": what the server's assistant did with each message that triggered it
// (outcome and time, model rounds and tools, the raw output and the reply sent, the error and a
// timeline of phases), newest first, at most 80; and clearing that history on the server. An
// admin page (the admin menu's row): anyone else sees "—" and nothing is asked of the server.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class DesktopBack;

struct OrlaineDebugPhase {
  Timestamp at;
  std::string label;
  std::optional<std::string> detail;
  bool operator==(const OrlaineDebugPhase&) const = default;
};

struct OrlaineDebugLog {
  std::string id;
  Timestamp at;
  std::string triggerMessageId;
  std::string triggerType = "text";
  std::string triggerPreview;
  std::string status = "unknown";
  std::optional<std::string> skipReason;
  std::optional<std::int64_t> durationMs, toolRounds;
  std::vector<std::string> toolsUsed;  // each item as text
  std::optional<std::string> rawAssistant, replySent, error;
  bool concurrent = false;
  std::vector<OrlaineDebugPhase> phases;
  bool operator==(const OrlaineDebugLog&) const = default;

  // Throws on a missing required key or a value of the wrong type.
  static OrlaineDebugLog fromJson(const nlohmann::json& o);
};

// The answer's `logs` in the server's order; throws when `logs` is missing or any entry does not
// read (the whole answer fails).
std::vector<OrlaineDebugLog> parseOrlaineDebugLogs(const nlohmann::json& body);
// The card's title and dot colour (0xAARRGGBB) of a status.
std::string orlaineDebugStatusTitle(const OrlaineDebugLog& log, bool hu);
std::uint32_t orlaineDebugStatusColor(const std::string& status);
// "<MMMd Hm> · <seconds>s · trigger: <preview>" in local time.
std::string orlaineDebugSubtitle(const OrlaineDebugLog& log, bool hu);

// One GET of the last 80 entries while watched; dropped when the page closes.
extern const platform::state::FutureProvider<std::vector<OrlaineDebugLog>> orlaineDebugLogsProvider;

class OrlaineDebugScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "OrlaineDebugScreen";
  OrlaineDebugScreen();
  ~OrlaineDebugScreen() override;

  bool showsDash() const { return dash_; }
  // "loading", "failed", "empty" or "logs".
  std::string state() const { return body_.get_visible_child_name(); }
  std::string failureText() const;
  // Tests: an entry's card by id (its head toggles it open), whether it is open, the bar's buttons.
  Gtk::EventBox* cardOf(const std::string& id) const;
  bool expanded(const std::string& id) const;
  Gtk::Button* refreshButton() const { return refresh_; }
  Gtk::Button* clearButton() const { return clear_; }

 private:
  void show();
  platform::Task<void> clearLogs();

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label* failure_ = nullptr;
  struct Card {
    Gtk::EventBox* head;
    Gtk::Widget* details;
  };
  std::map<std::string, Card> cards_;
  Gtk::Button* refresh_ = nullptr;
  Gtk::Button* clear_ = nullptr;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
