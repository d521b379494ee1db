/*
 * Renders PDF pages to PNG bytes with poppler and cairo, and keeps thumbnails in a list behind a
 * mutex. popplerFunctions looks the library's functions up at run time, and openPdfDocument gives
 * null without them, so code that holds an open document may use the table unchecked. Each render
 * opens the file, draws one page and releases the document. The render functions do not consult
 * PdfThumbCache; looking up and storing is up to their callers.
 */
#include "application/core/chat/file_cards/pdf_first_page.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>

#include "application/core/chat/file_cards/poppler_functions.h"
#include "platform/system/lazy_library.h"

namespace vantrel {

const PopplerFunctions* popplerFunctions() {
  // The initialiser runs once even when threads race for it. A failed load is remembered as null,
  // so it is not tried again in this process.
  static const PopplerFunctions* loaded = []() -> const PopplerFunctions* {
    static platform::LazyLibrary library(VANTREL_POPPLER_SONAME);
    if (!library.load()) return nullptr;
    static PopplerFunctions f;
// The type comes from poppler's header and the symbol from the same name, so the two cannot drift
// apart.
#define VANTREL_POPPLER_FUNCTION(field, name) f.field = library.function<decltype(name)>(#name)
    VANTREL_POPPLER_FUNCTION(documentNewFromFile, poppler_document_new_from_file);
    VANTREL_POPPLER_FUNCTION(documentGetNPages, poppler_document_get_n_pages);
    VANTREL_POPPLER_FUNCTION(documentGetPage, poppler_document_get_page);
    VANTREL_POPPLER_FUNCTION(pageGetSize, poppler_page_get_size);
    VANTREL_POPPLER_FUNCTION(pageRender, poppler_page_render);
#undef VANTREL_POPPLER_FUNCTION
    // One missing function rejects the whole table, so callers check a single pointer and not each
    // member.
    const bool complete = f.documentNewFromFile && f.documentGetNPages && f.documentGetPage && f.pageGetSize && f.pageRender;
    return complete ? &f : nullptr;
  }();
  return loaded;
}

PopplerDocument* openPdfDocument(const std::string& path) {
  const PopplerFunctions* poppler = popplerFunctions();
  if (!poppler) return nullptr;
  // Poppler wants a URI. GLib makes one only from an absolute path, so a relative path opens
  // nothing.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return nullptr;
  PopplerDocument* doc = poppler->documentNewFromFile(uri, nullptr, nullptr);
  g_free(uri);
  return doc;
}

namespace {

// Page `index` fitted into width × height on white (height <= 0: the page's own aspect).
std::optional<std::string> renderPage(PopplerDocument* doc, int index, int width, int height) {
  std::optional<std::string> out;
  const PopplerFunctions& poppler = *popplerFunctions();  // the document opened
  PopplerPage* page = index >= 0 && index < poppler.documentGetNPages(doc) ? poppler.documentGetPage(doc, index) : nullptr;
  if (!page) return out;
  double pw = 0, ph = 0;
  poppler.pageGetSize(page, &pw, &ph);
  // A page of 595 × 842 points at width 800 gives 800 × 842 / 595 = 1132 pixels. The minimum of 1
  // keeps a very flat page from rounding to no height.
  if (height <= 0 && pw > 0 && ph > 0) height = std::max(1, static_cast<int>(width * ph / pw + 0.5));
  if (height <= 0) {
    g_object_unref(page);
    return out;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (pw > 0 && ph > 0) {
    // The smaller ratio fits the whole page, and the translation centres it. A 600 × 600 page in
    // 296 × 418 is drawn 296 × 296 with 61 pixels above and below. Translating comes before
    // scaling because the offsets are in output pixels.
    const double scale = std::min(width / pw, height / ph);
    cairo_translate(cr, (width - pw * scale) / 2, (height - ph * scale) / 2);
    cairo_scale(cr, scale, scale);
    poppler.pageRender(page, cr);
  }
  cairo_destroy(cr);
  std::string png;
  const auto status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  g_object_unref(page);
  // A failure to create the surface shows up in this status too, since cairo carries the error
  // along. A page without a size was never drawn, so its blank image is not returned.
  if (status == CAIRO_STATUS_SUCCESS && pw > 0 && ph > 0) out = std::move(png);
  return out;
}

}  // namespace

std::optional<std::string> renderPdfFirstPagePng(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  PopplerDocument* doc = openPdfDocument(path);
  if (!doc) return std::nullopt;
  auto out = renderPage(doc, 0, width, height);
  g_object_unref(doc);
  return out;
}

int pdfPageCount(const std::string& path) {
  PopplerDocument* doc = openPdfDocument(path);
  if (!doc) return 0;
  const int n = popplerFunctions()->documentGetNPages(doc);
  g_object_unref(doc);
  return std::max(0, n);
}

std::optional<std::string> renderPdfPagePng(const std::string& path, int index, int width) {
  if (width <= 0) return std::nullopt;
  PopplerDocument* doc = openPdfDocument(path);
  if (!doc) return std::nullopt;
  // Height 0 makes renderPage derive the height from the page.
  auto out = renderPage(doc, index, width, 0);
  g_object_unref(doc);
  return out;
}

PdfThumbCache& PdfThumbCache::instance() {
  static PdfThumbCache cache;
  return cache;
}

std::optional<std::string> PdfThumbCache::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  for (const auto& [k, v] : entries_) {
    // The copy is made under the lock, so the caller's bytes stay valid when another thread
    // removes the entry.
    if (k == key) return v;
  }
  return std::nullopt;
}

void PdfThumbCache::put(const std::string& key, std::string png) {
  std::lock_guard lock(mutex_);
  // Removing the same key before making room means that replacing one of 32 entries pushes no
  // other out.
  entries_.remove_if([&](const auto& e) { return e.first == key; });
  while (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.emplace_back(key, std::move(png));
}

std::size_t PdfThumbCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void PdfThumbCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace vantrel
