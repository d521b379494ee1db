/*
 * Wraps the gallery panel in a page that reports at most one outcome: the picked items, or nullopt
 * for back. The panel's open and send callbacks and the back button all lead to finish(). It
 * latches the first outcome and hands it to the caller's function from an idle handler.
 */
#include "application/widgets/gallery/ut_device_gallery_picker_screen.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>

#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

UtDeviceGalleryPickerScreen::UtDeviceGalleryPickerScreen(std::string title, std::string actionLabel, Done onDone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), onDone_(std::move(onDone)) {
  set_name("ut-device-gallery-picker");
  get_style_context()->add_class("app-page");
  header_.pack_start(*appBarBackButton([this] { goBack(); }), Gtk::PACK_SHRINK);
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_hexpand(true);
  title_.get_style_context()->add_class("app-bar-title");
  header_.get_style_context()->add_class("app-bar");
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(header_, Gtk::PACK_SHRINK);
  UtGalleryPickerPanelConfig config;
  config.fullScreen = true;
  config.sendLabel = std::move(actionLabel);
  config.open = [this](UtGalleryItem item) -> platform::Task<void> {
    finish(std::vector<UtGalleryItem>{std::move(item)});
    co_return;
  };
  config.send = [this](std::vector<UtGalleryItem> items) -> platform::Task<void> {
    finish(std::move(items));
    co_return;
  };
  panel_ = Gtk::make_managed<UtGalleryPickerPanel>(std::move(config));
  pack_start(*panel_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

void UtDeviceGalleryPickerScreen::goBack() { finish(std::nullopt); }

void UtDeviceGalleryPickerScreen::finish(std::optional<std::vector<UtGalleryItem>> items) {
  // The first outcome wins: a back tap after a picked item, before the idle handler has run, is
  // dropped.
  if (done_) return;
  done_ = true;
  // Not inside the panel's own handler: closing the page destroys the panel.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(life_.token()), items = std::move(items)] {
    // The idle handler is not tied to the page, so the weak token is checked first; once the page
    // is gone, onDone_ must not be touched.
    if (!alive.expired() && onDone_) onDone_(items);
  });
}

}  // namespace vantrel
