#pragma once
// A child with a small widget laid over it (an unread count in a corner), placed by the small
// one's own alignment. Unlike an overlay it makes no window for the badge: a new count repaints
// the badge's corner in its parent's window, with no child window to clip, move and expose.
#include <gtkmm/container.h>

namespace vantrel {

class CornerBadgeBin : public Gtk::Container {
 public:
  CornerBadgeBin();
  ~CornerBadgeBin() override;
  // Both stay owned by the caller; the badge is drawn after, so above, the content.
  void setContent(Gtk::Widget& content);
  void setBadge(Gtk::Widget& badge);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;

 private:
  void place(GtkWidget*& slot, Gtk::Widget& child);
  void take(GtkWidget*& slot);
  // The GTK objects: a child whose C++ object is being destroyed is still one of these.
  GtkWidget* content_ = nullptr;
  GtkWidget* badge_ = nullptr;
};

}  // namespace vantrel
