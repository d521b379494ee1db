#include "application/core/chat/file_cards/pdf_first_page.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <algorithm>

namespace vantrel {

std::optional<std::string> renderPdfFirstPagePng(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return std::nullopt;
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  if (!doc) return std::nullopt;
  std::optional<std::string> out;
  if (PopplerPage* page = poppler_document_get_n_pages(doc) > 0 ? poppler_document_get_page(doc, 0) : nullptr) {
    double pw = 0, ph = 0;
    poppler_page_get_size(page, &pw, &ph);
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
  }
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
