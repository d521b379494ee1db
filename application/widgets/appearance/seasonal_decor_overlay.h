#pragma once
// The animated seasonal layer laid over a whole screen: a translucent wash, four soft corner
// glows, eight drifting motifs, a row of eight lights along the bottom and emoji ornaments at
// the edges, in the fixed look of the theme. An 8 s cycle drives it; it shows no text and takes
// no input (its parent overlay lets every event through).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

#include "application/core/appearance/seasonal_calendar.h"

namespace vantrel {

enum class SeasonalMotifKind { flagStar, snow, pumpkin, leaf, heart, balloon, firework, star };

struct SeasonalLook {
  std::array<const char*, 6> emojis;
  unsigned washFrom, washTo, glowPrimary, glowSecondary;  // ARGB
  std::vector<unsigned> palette;
  SeasonalMotifKind motif;
  unsigned seed;
};
const SeasonalLook& seasonalLookFor(SeasonalThemeId id);

// Where motif i stands at cycle position t (0..1) on a w x h area.
struct SeasonalMotifPlacement {
  double x, y, size;
  unsigned colour;  // opaque ARGB from the palette
  double alpha;
  double phase;     // g + t
};
std::vector<SeasonalMotifPlacement> seasonalMotifLayout(const SeasonalLook& look, double t, double w, double h);

// Everything but the ornaments, then the ornaments (`topInset`: the status area's height).
void paintSeasonalDecor(const Cairo::RefPtr<Cairo::Context>& cr, const SeasonalLook& look, double t, double w,
                        double h, double topInset);

class SeasonalDecorOverlay : public Gtk::DrawingArea {
 public:
  static constexpr double kCycleSeconds = 8.0;
  SeasonalDecorOverlay();
  ~SeasonalDecorOverlay() override;

  // None: the layer takes no space and paints nothing.
  void setSelection(const std::optional<SeasonalThemeSelection>& selection);
  const std::optional<SeasonalThemeSelection>& selection() const { return selection_; }
  void setTopInset(double inset) { topInset_ = inset; }
  // The cycle position of the last paint.
  double phase() const { return t_; }
  // Tests hold the cycle at one position (none lets it run).
  void holdPhaseForTesting(std::optional<double> t);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  // The frame tick runs only while a shown look moves.
  void syncTick();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  std::optional<SeasonalThemeSelection> selection_;
  double topInset_ = 0;
  double t_ = 0;
  std::optional<double> held_;
  gint64 start_ = 0;
  guint tick_ = 0;
};

}  // namespace vantrel
