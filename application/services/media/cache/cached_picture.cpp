/*
 * Gets a picture's file through the media cache, then decodes and scales it on a worker, so the
 * awaiting caller receives a finished pixbuf.
 */
#include "application/services/media/cache/cached_picture.h"

#include "application/services/media/cache/media_cache.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

platform::Task<Glib::RefPtr<Gdk::Pixbuf>> fetchCachedPicture(std::shared_ptr<ApiClient> api, std::string url,
                                                             int width, int height) {
  const auto path = co_await MediaCache::getFile(std::move(api), std::move(url));
  // The job holds its own path string, independent of this frame.
  auto decode = [p = path.string(), width, height] { return platform::image::pictureFromFile(p, width, height); };
  co_return co_await platform::runInWorker(std::move(decode));
}

}  // namespace vantrel
