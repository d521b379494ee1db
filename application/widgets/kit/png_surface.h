#pragma once

#include <cairo.h>

#include <string>

namespace vantrel {

// Decodes PNG bytes held in memory into a new image surface; nullptr when they are not a
// readable PNG. The caller owns the surface.
cairo_surface_t* imageSurfaceFromPng(const std::string& png);

// Decodes encoded picture bytes, or the file at `path` when it is not empty, to at most
// width x height (0 for a side: the aspect follows; never upscaled), with its EXIF orientation
// applied; nullptr when it does not decode. Runs on any thread; the caller owns the surface.
cairo_surface_t* decodeImageSurface(const std::string& bytes, const std::string& path, int width, int height);

}  // namespace vantrel
