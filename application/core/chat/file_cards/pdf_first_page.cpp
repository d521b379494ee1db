#include "application/core/chat/file_cards/pdf_first_page.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <algorithm>

namespace vantrel {

PopplerDocument* openPdfDocument(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return nullptr;
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  return doc;
}

namespace {

// Page `index` fitted into width × height on white (height <= 0: the page's own aspect).
std::optional<std::string> renderPage(PopplerDocument* doc, int index, int width, int height) {
  std::optional<std::string> out;
  PopplerPage* page = index >= 0 && index < poppler_document_get_n_pages(doc) ? poppler_document_get_page(doc, index) : nullptr;
  if (!page) return out;
  double pw = 0, ph = 0;
  poppler_page_get_size(page, &pw, &ph);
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
    const double scale = std::min(width / pw, height / ph);
    cairo_translate(cr, (width - pw * scale) / 2, (height - ph * scale) / 2);
    cairo_scale(cr, scale, scale);
    poppler_page_render(page, cr);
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
  const int n = poppler_document_get_n_pages(doc);
  g_object_unref(doc);
  return std::max(0, n);
}

std::optional<std::string> renderPdfPagePng(const std::string& path, int index, int width) {
  if (width <= 0) return std::nullopt;
  PopplerDocument* doc = openPdfDocument(path);
  if (!doc) return std::nullopt;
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
    if (k == key) return v;
  }
  return std::nullopt;
}

void PdfThumbCache::put(const std::string& key, std::string png) {
  std::lock_guard lock(mutex_);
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
