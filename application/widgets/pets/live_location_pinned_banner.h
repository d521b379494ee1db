#pragma once
// The running live-location shares of a chat, one card each: who shares and how long it still
// runs (counting down on its own), and on the user's own share a stop chip. A tap (or a long
// press) goes to the share's message.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "application/models/chat/message.h"

namespace vantrel {

class LiveLocationPinnedBanner : public Gtk::Box {
 public:
  static constexpr int kRowHeight = 62;
  // `onStop` ends the user's own share; `onExpired` runs once a shown share's time ran out.
  LiveLocationPinnedBanner(bool hungarian, std::function<void(const std::string&)> onJumpToMessage,
                           std::function<void(const Message&)> onStop = nullptr, std::function<void()> onExpired = nullptr);
  ~LiveLocationPinnedBanner() override;
  // The shares as activeLiveLocationMessages orders them; `nameOf` gives a sender's name or "".
  void update(const std::vector<Message>& shares, const std::string& me,
              const std::function<std::string(const std::string&)>& nameOf);
  std::vector<std::string> titles() const { return titles_; }
  // Each row's time line as shown now.
  std::vector<std::string> timeTexts() const;
  // The stop chip of row `i`: only on the user's own share.
  Gtk::Button* stopChip(std::size_t i) const { return i < rows_.size() ? rows_[i]->stop : nullptr; }

 private:
  struct Row {
    Message message;
    Gtk::Label* when = nullptr;
    Gtk::Button* stop = nullptr;
    sigc::connection tick;
  };
  void startTicking(Row& row);
  bool tick(Row& row);
  void clearRows();

  bool hungarian_;
  std::function<void(const std::string&)> onJump_;
  std::function<void(const Message&)> onStop_;
  std::function<void()> onExpired_;
  std::vector<std::string> titles_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::string shownKey_ = "\x01";
};

}  // namespace vantrel
