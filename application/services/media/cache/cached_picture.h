#pragma once
// A small picture for a view: the file from the media cache (the bearer token goes only to the
// server's own origin), decoded and scaled on a worker so the main loop never decodes.
#include <gdkmm/pixbuf.h>

#include <memory>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// Scaled to fit `width` x `height` keeping the aspect (-1 leaves a side free). Throws what the
// download or the decoder throws.
platform::Task<Glib::RefPtr<Gdk::Pixbuf>> fetchCachedPicture(std::shared_ptr<ApiClient> api, std::string url,
                                                             int width, int height);

}  // namespace vantrel
