/*
 * Turns the C decoder's result into gdkmm's: a null picture becomes a C++ exception, any other a
 * RefPtr.
 */
#include "platform/image/picture_decode.h"

namespace platform::image {
namespace {

// The exception takes ownership of the GError, so it is not freed here.
[[noreturn]] void throwError(GError* error) {
  if (error && error->domain == GDK_PIXBUF_ERROR) throw Gdk::PixbufError(error);
  throw Glib::Error(error);
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> pictureFromFile(const std::string& path, int width, int height) {
  GError* error = nullptr;
  GdkPixbuf* pb = decodeFile(path, width, height, &error);
  if (!pb) throwError(error);
  // wrap adopts the new reference the decoder returned, without adding another.
  return Glib::wrap(pb);
}

Glib::RefPtr<Gdk::Pixbuf> pictureFromBytes(const void* data, std::size_t size, int width, int height) {
  GError* error = nullptr;
  GdkPixbuf* pb = decodeBytes(data, size, width, height, &error);
  if (!pb) throwError(error);
  return Glib::wrap(pb);
}

}  // namespace platform::image
