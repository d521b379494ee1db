#include "application/widgets/kit/corner_badge_bin.h"

namespace vantrel {

CornerBadgeBin::CornerBadgeBin() : Glib::ObjectBase("VantrelCornerBadgeBin") { set_has_window(false); }

CornerBadgeBin::~CornerBadgeBin() = default;

void CornerBadgeBin::setContent(Gtk::Widget& content) { place(content_, content); }

void CornerBadgeBin::setBadge(Gtk::Widget& badge) { place(badge_, badge); }

void CornerBadgeBin::place(Gtk::Widget*& slot, Gtk::Widget& child) {
  if (slot) remove(*slot);
  slot = &child;
  child.set_parent(*this);
  queue_resize();
}

// The content alone decides the size, as an overlay's main child does.
Gtk::SizeRequestMode CornerBadgeBin::get_request_mode_vfunc() const {
  return content_ ? content_->get_request_mode() : Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void CornerBadgeBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && content_->get_visible()) content_->get_preferred_width(minimum, natural);
}

void CornerBadgeBin::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && content_->get_visible()) content_->get_preferred_height(minimum, natural);
}

void CornerBadgeBin::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && content_->get_visible()) content_->get_preferred_width_for_height(height, minimum, natural);
}

void CornerBadgeBin::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (content_ && content_->get_visible()) content_->get_preferred_height_for_width(width, minimum, natural);
}

void CornerBadgeBin::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // Each child gets the whole box: GTK shrinks a child that does not fill to its natural size
  // and places it by its alignment and margins, so the badge lands in its corner.
  for (Gtk::Widget* child : {content_, badge_})
    if (child && child->get_visible()) {
      Gtk::Allocation a = allocation;
      child->size_allocate(a);
    }
}

void CornerBadgeBin::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may take a child out.
  Gtk::Widget* const children[] = {content_, badge_};
  for (Gtk::Widget* child : children)
    if (child) callback(child->gobj(), data);
}

void CornerBadgeBin::on_add(Gtk::Widget* child) {
  if (!content_) setContent(*child);
  else if (!badge_) setBadge(*child);
}

void CornerBadgeBin::on_remove(Gtk::Widget* child) {
  if (child == content_) content_ = nullptr;
  else if (child == badge_) badge_ = nullptr;
  else return;
  const bool visible = child->get_visible();
  child->unparent();
  if (visible) queue_resize();
}

}  // namespace vantrel
