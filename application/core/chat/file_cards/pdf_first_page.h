#pragma once
// The first page of a PDF as a PNG thumbnail (and any page for the viewer), and the process-wide cache of those thumbnails.
// Rendering is CPU work: callers run `renderPdfFirstPagePng` in a worker.
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

typedef struct _PopplerDocument PopplerDocument;

namespace vantrel {

// The PDF at `path` opened with poppler (the caller unrefs it); none when it does not open.
PopplerDocument* openPdfDocument(const std::string& path);

// Twice the 148 px wide A4 preview box, in whole pixels.
inline constexpr int kPdfThumbWidth = 296;
inline constexpr int kPdfThumbHeight = 418;

// Page 1 of the file fitted into width × height on white, as PNG bytes; none on any failure.
std::optional<std::string> renderPdfFirstPagePng(const std::string& path, int width = kPdfThumbWidth,
                                                 int height = kPdfThumbHeight);
// The document's page count (0 when it does not open), and page `index` (from 0) at `width` in
// its own aspect on white, as PNG bytes (the in-app viewer); both for a worker.
int pdfPageCount(const std::string& path);
std::optional<std::string> renderPdfPagePng(const std::string& path, int index, int width);

// At most 32 thumbnails, keyed by `pdfThumbCacheKey`; the oldest put leaves first.
class PdfThumbCache {
 public:
  static constexpr std::size_t kCapacity = 32;
  static PdfThumbCache& instance();

  std::optional<std::string> get(const std::string& key) const;
  void put(const std::string& key, std::string png);
  std::size_t size() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::list<std::pair<std::string, std::string>> entries_;
};

}  // namespace vantrel
