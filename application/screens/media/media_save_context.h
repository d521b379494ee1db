#pragma once
// The saver's hooks for one screen: toasts over it (only while it lives and is shown), the
// in-app folder picker page, the HQ original download dialog and the desktop clipboard.
#include <gtkmm/widget.h>

#include <memory>

#include "application/services/media/saving/media_saver.h"

namespace vantrel {

class ApiClient;

// `alive` expires with the screen; `screen` is only touched while it has not.
MediaSaveContext screenMediaSaveContext(Gtk::Widget* screen, std::weak_ptr<void> alive,
                                        std::shared_ptr<ApiClient> api = nullptr);

}  // namespace vantrel
