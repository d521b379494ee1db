#pragma once
// The root overlay: pages below, and app-wide layers (toasts, dialogs, sheets) above them.
#include <gtkmm/overlay.h>

namespace vantrel {

class AppOverlayHost : public Gtk::Overlay {
 public:
  AppOverlayHost();
  // The nearest host above a widget, else the process's root host (or nullptr).
  static AppOverlayHost* of(Gtk::Widget* context);
  static AppOverlayHost* root() { return root_; }
  void addLayer(Gtk::Widget& layer);
  void removeLayer(Gtk::Widget& layer);
  ~AppOverlayHost() override;

 private:
  static AppOverlayHost* root_;
};

}  // namespace vantrel
