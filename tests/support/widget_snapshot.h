#pragma once
// A widget's own drawing as a picture, and its comparison with a committed reference picture.
// Drawn, not read back from the display: windows of tests running beside this one on the shared
// display can neither cover nor blank it.
#include <cairo.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/container.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace testsupport {

inline Cairo::RefPtr<Cairo::ImageSurface> drawWidgetSurface(Gtk::Widget& w) {
  // A resize queued since the last frame would be drawn half laid out, which GTK refuses: lay
  // the window out first, as its next frame would.
  if (auto* top = dynamic_cast<Gtk::Container*>(w.get_toplevel()); top && top->get_is_toplevel()) top->check_resize();
  const int width = w.get_allocated_width(), height = w.get_allocated_height();
  if (!w.get_mapped() || width < 1 || height < 1) return {};
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  {
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    gtk_widget_draw(w.gobj(), cr->cobj());
  }
  surface->flush();
  return surface;
}

inline Glib::RefPtr<Gdk::Pixbuf> drawWidget(Gtk::Widget& w) {
  auto surface = drawWidgetSurface(w);
  if (!surface) return {};
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, surface->get_width(), surface->get_height());
  return pixbuf ? Glib::wrap(pixbuf) : Glib::RefPtr<Gdk::Pixbuf>{};
}

// Saves the drawing of `w` as <dir>/<name>.png; false when it is not shown.
inline bool saveDrawing(Gtk::Widget& w, const std::filesystem::path& dir, const std::string& name) {
  auto pixbuf = drawWidget(w);
  if (!pixbuf) return false;
  std::filesystem::create_directories(dir);
  pixbuf->save((dir / (name + ".png")).string(), "png");
  return true;
}

// Compares `got` with the picture at `reference`: pixels whose channels differ by more than 24
// count as different, and at most `maxShare` of them may (0.2 % unless given; a tall picture of
// many small parts passes a smaller share, or a changed part would hide in it). The picture goes to <artifacts>/<name>.png, and on a
// difference a map of the differing pixels to <name>-diff.png. VANTREL_UPDATE_REFERENCES=1
// rewrites the reference instead.
inline ::testing::AssertionResult matchesReference(cairo_surface_t* got, const std::filesystem::path& reference,
                                                   const std::filesystem::path& artifacts, const std::string& name,
                                                   double maxShare = 0.002) {
  std::filesystem::create_directories(artifacts);
  cairo_surface_flush(got);
  cairo_surface_write_to_png(got, (artifacts / (name + ".png")).c_str());
  if (std::getenv("VANTREL_UPDATE_REFERENCES")) {
    std::filesystem::create_directories(reference.parent_path());
    cairo_surface_write_to_png(got, reference.c_str());
    return ::testing::AssertionSuccess();
  }
  cairo_surface_t* want = cairo_image_surface_create_from_png(reference.c_str());
  if (cairo_surface_status(want) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(want);
    return ::testing::AssertionFailure() << "no reference " << reference;
  }
  const int w = cairo_image_surface_get_width(got), h = cairo_image_surface_get_height(got);
  if (cairo_image_surface_get_width(want) != w || cairo_image_surface_get_height(want) != h) {
    const int ww = cairo_image_surface_get_width(want), wh = cairo_image_surface_get_height(want);
    cairo_surface_destroy(want);
    return ::testing::AssertionFailure() << name << ": size " << w << "x" << h << ", reference " << ww << "x" << wh;
  }
  // A reference without alpha loads as RGB24; compare colour only when either side has none.
  const int channels = (cairo_image_surface_get_format(got) == CAIRO_FORMAT_ARGB32 &&
                        cairo_image_surface_get_format(want) == CAIRO_FORMAT_ARGB32)
                           ? 4
                           : 3;
  cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  const unsigned char* a = cairo_image_surface_get_data(got);
  const unsigned char* b = cairo_image_surface_get_data(want);
  unsigned char* d = cairo_image_surface_get_data(diff);
  const int sa = cairo_image_surface_get_stride(got), sb = cairo_image_surface_get_stride(want),
            sd = cairo_image_surface_get_stride(diff);
  long differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* pa = a + y * sa + x * 4;
      const unsigned char* pb = b + y * sb + x * 4;
      int worst = 0;
      for (int c = 0; c < channels; ++c) worst = std::max(worst, std::abs(pa[c] - pb[c]));
      unsigned char* pd = d + y * sd + x * 4;
      const bool off = worst > 24;
      differing += off;
      pd[0] = off ? 0 : pa[0] / 4, pd[1] = off ? 0 : pa[1] / 4, pd[2] = off ? 255 : pa[2] / 4, pd[3] = 255;
    }
  cairo_surface_mark_dirty(diff);
  cairo_surface_destroy(want);
  const double share = static_cast<double>(differing) / (static_cast<double>(w) * h);
  if (share > maxShare) {
    cairo_surface_write_to_png(diff, (artifacts / (name + "-diff.png")).c_str());
    cairo_surface_destroy(diff);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (" << share * 100
                                         << " %); see " << (artifacts / (name + "-diff.png"));
  }
  cairo_surface_destroy(diff);
  return ::testing::AssertionSuccess();
}

// The drawing of `w` against <referenceFolder>/<name>.png, a folder of the source tree beside
// the test; the picture goes to test-artifacts/<area>/.
inline ::testing::AssertionResult looksLikeReference(Gtk::Widget& w, const std::string& referenceFolder,
                                                     const std::string& area, const std::string& name) {
  auto surface = drawWidgetSurface(w);
  if (!surface) return ::testing::AssertionFailure() << name << ": not shown";
  const auto reference = sourceDir() / referenceFolder / (name + ".png");
  const auto artifacts = outDir().parent_path() / "test-artifacts" / area;
  return matchesReference(surface->cobj(), reference, artifacts, name);
}

}  // namespace testsupport
