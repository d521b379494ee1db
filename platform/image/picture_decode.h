#pragma once
// The bounded decoder of pixbuf_decode.h in gdkmm's terms: every picture from outside the
// process that the interface draws comes through here or through pixbuf_decode.h.
#include <gdkmm/pixbuf.h>

#include "platform/image/pixbuf_decode.h"

namespace platform::image {

// Like Gdk::Pixbuf::create_from_file, they throw Glib::Error on failure (Gdk::PixbufError for a
// picture over the cap).
Glib::RefPtr<Gdk::Pixbuf> pictureFromFile(const std::string& path, int width = -1, int height = -1);
Glib::RefPtr<Gdk::Pixbuf> pictureFromBytes(const void* data, std::size_t size, int width = -1, int height = -1);

}  // namespace platform::image
