#pragma once
// The live preview of chat bubble text: an incoming and an outgoing bubble at the chosen size
// and weight, on a light panel.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace vantrel {

class BubbleFontPreview : public Gtk::Box {
 public:
  BubbleFontPreview(const std::string& incoming, const std::string& outgoing);
  // `weight` on Pango's numeric scale.
  void show(double size, int weight);
  double size() const { return size_; }
  int weight() const { return weight_; }

 private:
  Gtk::Label incoming_;
  Gtk::Label outgoing_;
  std::string incomingText_;
  std::string outgoingText_;
  double size_ = 0;
  int weight_ = 0;
};

}  // namespace vantrel
