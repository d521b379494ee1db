#pragma once
// The strip of large quick replies above the composer in car mode: one tap sends a reply. It can
// be folded to a pill at the right; while one reply is being sent every chip is disabled and
// further taps are ignored. An empty list shows nothing at all.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/car_mode/car_reading_prefs.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class CarQuickRepliesBar : public Gtk::Box {
 public:
  using Send = std::function<platform::Task<void>(std::string)>;
  CarQuickRepliesBar(bool hungarian, Send send);
  ~CarQuickRepliesBar() override;

  void setReplies(const std::vector<std::string>& replies, CarQuickReplySize size);
  // Whether its place wants it (car mode, the voice sheet closed); it still hides with no replies.
  void setWanted(bool wanted);
  const std::vector<std::string>& replies() const { return replies_; }
  bool collapsed() const { return collapsed_; }
  bool sending() const { return sending_; }
  // The chips in list order, the fold button and the pill that unfolds the bar.
  std::vector<Gtk::Button*> chips() const { return chips_; }
  Gtk::Button& collapseButton() { return collapse_; }
  Gtk::Button& pill() { return pill_; }
  // A chip's tap: sends `text` unless a send is running.
  void tap(const std::string& text);

 private:
  void rebuild();
  void refresh();
  platform::Task<void> send(std::string text);

  bool hungarian_;
  Send send_;
  std::vector<std::string> replies_;
  CarQuickReplySize size_ = CarQuickReplySize::compact;
  bool collapsed_ = false, sending_ = false, wanted_ = false;
  Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button collapse_, pill_;
  std::vector<Gtk::Button*> chips_;
  std::vector<std::unique_ptr<Gtk::Button>> owned_;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
