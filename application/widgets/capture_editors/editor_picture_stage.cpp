/*
 * Shows a spinner over the editor's drawing area while a worker decodes the picture, then removes
 * it and passes the picture to the caller's callback.
 */
#include "application/widgets/capture_editors/editor_picture_stage.h"

#include "platform/async/worker_pool.h"

namespace vantrel {

EditorPictureStage::EditorPictureStage(Gtk::Widget& area) {
  add(area);
  loading_.set_halign(Gtk::ALIGN_CENTER);
  loading_.set_valign(Gtk::ALIGN_CENTER);
  loading_.set_size_request(32, 32);
  loading_.start();
  add_overlay(loading_);
}

platform::Task<void> EditorPictureStage::load(std::string path, std::function<void(const ShownPicture&)> show) {
  auto decode = platform::runInWorker([path = std::move(path)] { return loadShownPicture(path); });
  // Bound to life_, because the stage may be destroyed while the worker is still decoding.
  const ShownPicture picture = co_await platform::guarded(life_, std::move(decode));
  if (!picture.width) co_return;
  loading_.stop();
  loading_.hide();
  show(picture);
}

}  // namespace vantrel
