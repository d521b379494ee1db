#include "application/services/media/cache/cached_picture.h"

#include "application/services/media/cache/media_cache.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

platform::Task<Glib::RefPtr<Gdk::Pixbuf>> fetchCachedPicture(std::shared_ptr<ApiClient> api, std::string url,
                                                             int width, int height) {
  const auto path = co_await MediaCache::getFile(std::move(api), std::move(url));
  auto decode = [p = path.string(), width, height] { return Gdk::Pixbuf::create_from_file(p, width, height, true); };
  co_return co_await platform::runInWorker(std::move(decode));
}

}  // namespace vantrel
