/*
 * Turns a PDF attachment into the PNG of its first page. The coroutine looks in the cache under a
 * key made from the URL; on a miss it awaits the fetched file, gives it a named copy and has a
 * worker render that copy. A rendered page is stored under the same key before it is returned.
 */
#include "application/widgets/file_cards/pdf_preview_loader.h"

#include <filesystem>
#include <system_error>

#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/chat/file_cards/pdf_first_page.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

std::optional<std::string> namedPdfPath(const std::string& fetchedFile, const MediaInfo& media) {
  namespace fs = std::filesystem;
  const fs::path target = pdfPreviewCopyPath(fetchedFile, media.url, media.name);
  std::error_code ec;
  if (fs::exists(target, ec)) return target.string();
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::nullopt;
  // With skip_existing, a copy that appeared after the check above is kept and is no error.
  fs::copy_file(fetchedFile, target, fs::copy_options::skip_existing, ec);
  if (ec) return std::nullopt;
  return target.string();
}

platform::Task<std::optional<std::string>> loadPdfFirstPage(MediaFileFetch fetch, MediaInfo media) {
  const std::string key = pdfThumbCacheKey(media.url);
  if (auto hit = PdfThumbCache::instance().get(key)) co_return hit;
  try {
    auto fetching = fetch(media);
    const std::filesystem::path file = co_await std::move(fetching);
    const auto named = namedPdfPath(file.string(), media);
    if (!named) co_return std::nullopt;
    const std::string path = *named;
    // The lambda owns its copy of the path.
    auto render = platform::runInWorker([path] { return renderPdfFirstPagePng(path); });
    auto png = co_await std::move(render);
    if (png) PdfThumbCache::instance().put(key, *png);
    co_return png;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace vantrel
