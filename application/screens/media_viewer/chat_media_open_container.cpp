/*
 * Puts a child in an event box that clips its drawing and opens the gallery when the primary
 * button is released. Each opening gets a copy of the items, so the tile can be opened again.
 */
#include "application/screens/media_viewer/chat_media_open_container.h"

#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

// index_ is clamped against items_, not the moved-from parameter, so items_ must stay declared
// before index_.
ChatMediaOpenContainer::ChatMediaOpenContainer(Gtk::Widget& child, std::vector<GalleryMediaItem> items,
                                               std::size_t index, std::optional<std::string> conversationId,
                                               Radii radii)
    : items_(std::move(items)),
      index_(clampGalleryIndex(static_cast<std::int64_t>(index), items_.size())),
      conversationId_(std::move(conversationId)),
      radii_(radii) {
  set_visible_window(false);
  add_events(Gdk::BUTTON_RELEASE_MASK);
  add(child);
}

bool ChatMediaOpenContainer::open() {
  if (items_.empty()) return false;
  // The lambda captures nothing because it is a coroutine: its parameters live in the coroutine
  // frame, whereas captures would die with the lambda when open() returns.
  auto run = [](ChatMediaOpenContainer* self, std::vector<GalleryMediaItem> items, std::size_t index,
                std::optional<std::string> conversationId) -> platform::Task<void> {
    auto opening = openChatMediaGalleryFromTile(std::move(items), index, std::move(conversationId));
    // The tile may be destroyed while the gallery is open, so the await is tied to life_ before
    // `self` is used again.
    const auto pick = co_await platform::guarded(self->life_, std::move(opening));
    if (pick && self->onPick_) self->onPick_(*pick);
  };
  run(this, items_, index_, conversationId_).detach();
  return true;
}

bool ChatMediaOpenContainer::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && open()) return true;
  return Gtk::EventBox::on_button_release_event(event);
}

bool ChatMediaOpenContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto [tl, tr, br, bl] = radii_;
  if (tl > 0 || tr > 0 || br > 0 || bl > 0) {
    bubbleRoundedRect(cr->cobj(), {0, 0, static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())},
                      {tl, tr, br, bl});
    // The clip has to be set before the base class draws the child.
    cr->clip();
  }
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace vantrel
