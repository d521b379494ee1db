#pragma once

#include <cairo.h>

#include <string>

namespace vantrel {

// Decodes PNG bytes held in memory into a new image surface; nullptr when they are not a
// readable PNG. The caller owns the surface.
cairo_surface_t* imageSurfaceFromPng(const std::string& png);

}  // namespace vantrel
