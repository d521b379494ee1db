/*
 * Paints a three-stop diagonal gradient over the whole clip of the context, with width and height
 * setting only where the gradient ends.
 */
#include "packages/brennic_ui/splash_backdrop.h"

namespace brennic_ui {

void paintSplashBackdrop(cairo_t* cr, double width, double height) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, width, height);
  cairo_pattern_add_color_stop_rgb(g, 0, 0xF3 / 255.0, 0xEE / 255.0, 0xFF / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 0.55, 0xFB / 255.0, 0xFA / 255.0, 0xFF / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 1, 0xEA / 255.0, 0xF3 / 255.0, 0xFE / 255.0);
  // Save and restore give the caller its own source back.
  cairo_save(cr);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(g);
}

}  // namespace brennic_ui
