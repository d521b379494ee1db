#pragma once
// The running live-location shares of a chat, one card each: who shares and how long it still
// runs. A tap (or a long press) goes to the share's message.
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "application/models/chat/message.h"

namespace vantrel {

class LiveLocationPinnedBanner : public Gtk::Box {
 public:
  static constexpr int kRowHeight = 62;
  LiveLocationPinnedBanner(bool hungarian, std::function<void(const std::string&)> onJumpToMessage);
  // The shares as activeLiveLocationMessages orders them; `nameOf` gives a sender's name or "".
  void update(const std::vector<Message>& shares, const std::string& me,
              const std::function<std::string(const std::string&)>& nameOf);
  std::vector<std::string> titles() const { return titles_; }

 private:
  bool hungarian_;
  std::function<void(const std::string&)> onJump_;
  std::vector<std::string> titles_;
  std::string shownKey_ = "\x01";
};

}  // namespace vantrel
