#pragma once
// One toast card: icon disc, text, slide in from the edge, slide out before it is removed.
#include <gtkmm/eventbox.h>
#include <gtkmm/revealer.h>
#include <gtkmm/label.h>
#include <functional>
#include <string>

#include "application/widgets/shell/app_toast.h"
#include "platform/async/timer.h"

namespace vantrel {

class AppOverlayHost;

class AppToastView : public Gtk::Revealer {
 public:
  // A new toast, owned by the toast list until remove() frees it on the next turn.
  static AppToastView* create(const std::string& message, AppToastKind kind, bool preferTop);
  ~AppToastView() override;
  void setOnClose(std::function<void()> fn) { onClose_ = std::move(fn); }
  void attach(AppOverlayHost* host);
  // Removes the entry at once (hide, replacement, tap).
  void remove();
  std::string text() const { return label_.get_text(); }
  AppToastKind kind() const { return kind_; }
  bool preferTop() const { return preferTop_; }

 private:
  AppToastView(const std::string& message, AppToastKind kind, bool preferTop, std::function<void()> onClose);

  AppToastKind kind_;
  bool preferTop_;
  std::function<void()> onClose_;
  Gtk::Label label_;
  AppOverlayHost* host_ = nullptr;
  gulong hostDestroy_ = 0;  // a host that goes first (a screen's own overlay) ends the toast
  platform::Timer lifetime_, slideOut_;
  Gtk::EventBox card_;
  bool removed_ = false;
};

}  // namespace vantrel
