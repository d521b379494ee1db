#include "application/widgets/kit/corner_badge_bin.h"

#include <utility>

namespace vantrel {

CornerBadgeBin::CornerBadgeBin() : Glib::ObjectBase("VantrelCornerBadgeBin") { set_has_window(false); }

CornerBadgeBin::~CornerBadgeBin() {
  // The children are the caller's and may outlive this bin. GTK's own teardown of a container
  // reaches them through forall, which is no longer this class's once its destructor has run:
  // they would keep a parent that is freed, and take themselves out of it when they go.
  for (GtkWidget* child : {content_, badge_})
    if (child) gtk_widget_unparent(child);
}

void CornerBadgeBin::setContent(Gtk::Widget& content) { place(content_, content); }

void CornerBadgeBin::setBadge(Gtk::Widget& badge) { place(badge_, badge); }

void CornerBadgeBin::place(GtkWidget*& slot, Gtk::Widget& child) {
  if (slot) take(slot);
  slot = child.gobj();
  child.set_parent(*this);
  queue_resize();
}

// The content alone decides the size, as an overlay's main child does.
Gtk::SizeRequestMode CornerBadgeBin::get_request_mode_vfunc() const {
  return content_ ? static_cast<Gtk::SizeRequestMode>(gtk_widget_get_request_mode(content_))
                  : Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void CornerBadgeBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && gtk_widget_get_visible(content_)) gtk_widget_get_preferred_width(content_, &minimum, &natural);
}

void CornerBadgeBin::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && gtk_widget_get_visible(content_)) gtk_widget_get_preferred_height(content_, &minimum, &natural);
}

void CornerBadgeBin::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && gtk_widget_get_visible(content_))
    gtk_widget_get_preferred_width_for_height(content_, height, &minimum, &natural);
}

void CornerBadgeBin::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && gtk_widget_get_visible(content_))
    gtk_widget_get_preferred_height_for_width(content_, width, &minimum, &natural);
}

void CornerBadgeBin::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // Each child gets the whole box: GTK shrinks a child that does not fill to its natural size
  // and places it by its alignment and margins, so the badge lands in its corner.
  for (GtkWidget* child : {content_, badge_})
    if (child && gtk_widget_get_visible(child)) {
      GtkAllocation a = *allocation.gobj();
      gtk_widget_size_allocate(child, &a);
    }
}

void CornerBadgeBin::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may take a child out.
  GtkWidget* const children[] = {content_, badge_};
  for (GtkWidget* child : children)
    if (child) callback(child, data);
}

void CornerBadgeBin::on_add(Gtk::Widget* child) {
  if (!content_) setContent(*child);
  else if (!badge_) setBadge(*child);
}

void CornerBadgeBin::on_remove(Gtk::Widget* child) {
  if (child) {
    if (child->gobj() == content_) take(content_);
    else if (child->gobj() == badge_) take(badge_);
    return;
  }
  // A child whose C++ object is being destroyed takes itself out when its destruction has gone
  // past its widget part: gtkmm then names no widget. It is the one no longer a widget in C++.
  for (GtkWidget** slot : {&content_, &badge_})
    if (*slot && !dynamic_cast<Gtk::Widget*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(*slot)))) {
      take(*slot);
      return;
    }
}

void CornerBadgeBin::take(GtkWidget*& slot) {
  GtkWidget* child = std::exchange(slot, nullptr);
  const bool visible = gtk_widget_get_visible(child);
  gtk_widget_unparent(child);
  if (visible) queue_resize();
}

}  // namespace vantrel
