#pragma once
// The running live-location shares of a chat, one card each: a small round map of the position,
// who shares and how long it still runs (counting down on its own), the mini map chip, and on the
// user's own share a stop chip. A tap opens the share's map, a long press goes to its message.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "application/models/chat/message.h"

namespace vantrel {

class BubbleImageStore;
class LiveLocationThumb;

struct LiveLocationBannerActions {
  std::function<void(const Message&)> open;             // a tap on the card
  std::function<void(const std::string&)> jumpToMessage;  // a long press
  std::function<void(const Message&)> miniMap;          // the "Mini map" chip
  std::function<void(const Message&)> stop;             // the user's own share's "Stop" chip
  std::function<void()> expired;                        // a shown share's time ran out
};

class LiveLocationPinnedBanner : public Gtk::Box {
 public:
  static constexpr int kRowHeight = 62;
  // `images` loads the thumbnails' tiles.
  LiveLocationPinnedBanner(bool hungarian, LiveLocationBannerActions actions, std::shared_ptr<BubbleImageStore> images);
  ~LiveLocationPinnedBanner() override;
  // The shares as activeLiveLocationMessages orders them; `nameOf` gives a sender's name or "".
  void update(const std::vector<Message>& shares, const std::string& me,
              const std::function<std::string(const std::string&)>& nameOf);
  std::vector<std::string> titles() const { return titles_; }
  // Each row's time line as shown now.
  std::vector<std::string> timeTexts() const;
  // The stop chip of row `i`: only on the user's own share.
  Gtk::Button* stopChip(std::size_t i) const { return i < rows_.size() ? rows_[i]->stop : nullptr; }
  Gtk::Button* miniMapChip(std::size_t i) const { return i < rows_.size() ? rows_[i]->miniMap : nullptr; }
  LiveLocationThumb* thumb(std::size_t i) const { return i < rows_.size() ? rows_[i]->thumb : nullptr; }
  // What a tap and a long press on row `i` do.
  void tapRow(std::size_t i);
  void longPressRow(std::size_t i);

 private:
  struct Row {
    Message message;
    Gtk::Label* when = nullptr;
    Gtk::Button* stop = nullptr;
    Gtk::Button* miniMap = nullptr;
    LiveLocationThumb* thumb = nullptr;
    Glib::RefPtr<Gtk::GestureLongPress> longPress;
    bool longPressed = false;
    sigc::connection tick;
  };
  void startTicking(Row& row);
  bool tick(Row& row);
  void clearRows();

  bool hungarian_;
  LiveLocationBannerActions actions_;
  std::shared_ptr<BubbleImageStore> images_;
  std::vector<std::string> titles_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::string shownKey_ = "\x01";
};

}  // namespace vantrel
