#pragma once
// The server's deploy notice over the bottom of the chat: a wide card that shrinks after 5 s
// into a small badge at the bottom right, and opens again on a tap or a change of phase.
#include <cstdint>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "application/core/data/deploy_warning_notifier.h"

namespace vantrel {

class ChatDeployWarningBubble : public Gtk::EventBox {
 public:
  explicit ChatDeployWarningBubble(bool hungarian);
  ~ChatDeployWarningBubble() override;
  // The current warning; an inactive one hides the card and ends its timer.
  void setWarning(const DeployWarning& warning);
  double compactness() const { return t_; }  // 0 open .. 1 compact
  std::string title() const { return title_.get_text(); }
  bool subtitleShown() const { return subtitle_.get_visible(); }
  void tap();

 private:
  void open();
  void runTo(double target);
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void applyLook();

  bool hungarian_;
  std::optional<DeployWarning> warning_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Image orb_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_;
  double t_ = 0, from_ = 0, to_ = 0;
  std::int64_t startUs_ = -1;
  guint tick_ = 0;
  sigc::connection compactTimer_;
};

}  // namespace vantrel
