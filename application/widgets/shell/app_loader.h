/*
 * Declares the loading ring, whose optional progress value selects spinner or progress drawing and
 * can be changed at run time.
 */
#pragma once
// The everyday loading indicator: a spinning ring, or a colourful progress ring.
#include <gtkmm/drawingarea.h>
#include <optional>
#include <string>

namespace vantrel {

class AppLoader : public Gtk::DrawingArea {
 public:
  explicit AppLoader(double size, std::optional<std::string> colour = std::nullopt,
                     std::optional<double> progress = std::nullopt);
  ~AppLoader() override;
  void setProgress(std::optional<double> progress);
  static double progressStrokeWidth(double size);
  static double spinnerStrokeWidth(double size) { return size >= 40 ? 3 : 2.2; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  double size_;
  std::string colour_;
  std::optional<double> progress_;
  // Id of the running tick callback; non-zero stops on_map from adding a second one.
  guint tick_ = 0;
  // Spinner start angle in radians, from 0 up to 2 pi.
  double angle_ = 0;
};

}  // namespace vantrel
