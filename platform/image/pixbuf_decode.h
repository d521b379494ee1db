#pragma once
// The one way a picture from outside the process (a file, bytes from the network) becomes
// pixels: the header is read first, the picture is decoded at the size it is drawn, and a picture
// with more than kMaxPicturePixels is refused before any pixel buffer exists. A 400 kB PNG can
// name 20,000 x 20,000 pixels; decoded whole, that is gigabytes for one avatar.
// gdk-pixbuf only, so libraries without GTK (the visual code) decode through it too; the gdkmm
// forms are in picture_decode.h.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform::image {

// Pixels one picture may have, in its file and once decoded: a 50 MP camera photo still loads.
inline constexpr std::int64_t kMaxPicturePixels = 50'000'000;

// Decodes to fit width x height keeping the aspect, like gdk_pixbuf_new_from_file_at_scale (a
// side <= 0 is free; both <= 0: the picture's own size). A new reference, or nullptr with
// `*error` set (GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY for a picture over the cap). Any thread.
GdkPixbuf* decodeFile(const std::string& path, int width = -1, int height = -1, GError** error = nullptr);
// The same for encoded bytes; `type` names the loader ("png") where the bytes' kind is known.
GdkPixbuf* decodeBytes(const void* data, std::size_t size, int width = -1, int height = -1,
                       GError** error = nullptr, const char* type = nullptr);

// The picture's size as its header states it, read without decoding; none when it is no picture.
std::optional<std::pair<int, int>> pictureSize(const void* data, std::size_t size);

}  // namespace platform::image
