#pragma once
// The editors' picture place: their drawing area with a progress indicator over it until the
// picture has decoded on a worker. A picture that does not decode keeps the indicator.
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <string>

#include "application/widgets/capture_editors/editor_image_io.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class EditorPictureStage : public Gtk::Overlay {
 public:
  // `area` stays the editor's own; the stage only holds it.
  explicit EditorPictureStage(Gtk::Widget& area);
  // Decodes `path` and hands the picture to `show` once the indicator is gone; nothing runs once
  // the stage is gone.
  platform::Task<void> load(std::string path, std::function<void(const ShownPicture&)> show);

 private:
  Gtk::Spinner loading_;
  platform::Lifetime life_;
};

}  // namespace vantrel
