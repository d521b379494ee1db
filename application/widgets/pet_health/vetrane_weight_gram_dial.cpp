/*
 * Keeps one gram value within its limits and draws it as a turning wheel with a readout above.
 * Scrolling, dragging and keys all end in select(), which clamps the value and, if it changed,
 * calls update() to rewrite the readout and queue a redraw. The draw handler works from the
 * current value alone, so there is no separate scroll position to keep in step. The picker puts
 * the dial in a dialog and turns the dialog's result into grams or none.
 */
#include "application/widgets/pet_health/vetrane_weight_gram_dial.h"

#include <algorithm>
#include <any>
#include <cmath>

#include <pangomm/layout.h>

#include "application/widgets/shell/app_dialog.h"

namespace vantrel {

namespace {

// Takes the opacity from `a`; the top byte of the colour is ignored.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double a) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
}

}  // namespace

int vetraneLastWeightGrams(const std::vector<int>& grams) { return grams.empty() ? 2500 : grams.back(); }

VetraneWeightGramDial::VetraneWeightGramDial(int initialGrams)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), selected_(std::clamp(initialGrams, kMinGrams, kMaxGrams)) {
  set_name("VetraneWeightGramDial");
  set_size_request(300, -1);
  pack_start(readout_, Gtk::PACK_SHRINK);
  wheel_.set_size_request(300, kWheelHeight);
  // Key presses reach the wheel only while it has the focus, which a button press on it also
  // takes.
  wheel_.set_can_focus(true);
  wheel_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_MOTION_MASK |
                    Gdk::KEY_PRESS_MASK);
  wheel_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = wheel_.get_allocated_width(), h = wheel_.get_allocated_height();
    const double mid = h / 2;
    // The highlight band behind the centre item.
    const double r = 10, top = mid - kItemHeight / 2.0;
    // Starts afresh so no line runs in from an earlier point; cairo joins the four corner arcs
    // with the straight sides.
    cr->begin_new_sub_path();
    cr->arc(w - r, top + r, r, -M_PI / 2, 0);
    cr->arc(w - r, top + kItemHeight - r, r, 0, M_PI / 2);
    cr->arc(r, top + kItemHeight - r, r, M_PI / 2, M_PI);
    cr->arc(r, top + r, r, M_PI, 1.5 * M_PI);
    cr->close_path();
    setArgb(cr, kAccent, 0.08);
    cr->fill_preserve();
    setArgb(cr, kAccent, 0.22);
    cr->set_line_width(1);
    cr->stroke();
    for (int k = -3; k <= 3; ++k) {
      // Near a limit the slots beyond it stay blank: at 50 nothing is drawn above the centre.
      const int grams = selected_ + k;
      if (grams < kMinGrams || grams > kMaxGrams) continue;
      // A cylinder: items shrink and fade away from the centre.
      const double angle = k * kItemHeight / (h * 1.35 / 2);
      // At a height of 176 the radius is 118.8, so neighbours are 44 / 118.8 = 0.37 rad apart and
      // the third sits at 1.11, short of the 1.57 cut-off. The cut-off matters only for a much
      // lower wheel.
      if (std::abs(angle) >= M_PI / 2) continue;
      // The offset comes to sin(angle) * h / 2: about 32, 59 and 79 pixels for the first three
      // items at a height of 176, closing up towards the edge.
      const double y = mid + std::sin(angle) * (h * 1.35 / 2) / 1.35 * 1.0;
      const bool centre = k == 0;
      auto layout = wheel_.create_pango_layout("");
      layout->set_markup(std::string("<span weight=\"") + (centre ? "bold" : "500") + "\" size=\"" +
                         std::to_string((centre ? 22 : 17) * PANGO_SCALE * 3 / 4) + "\">" + std::to_string(grams) +
                         "</span>");
      int tw = 0, th = 0;
      layout->get_pixel_size(tw, th);
      cr->save();
      const double squash = std::cos(angle);
      // The origin moves to the item's centre first, so the squash acts about the middle of the
      // text.
      cr->translate(w / 2, y);
      cr->scale(1, squash);
      if (centre)
        setArgb(cr, kAccent, 1);
      else
        setArgb(cr, 0xFF6B7280, std::max(0.25, squash));
      cr->move_to(-tw / 2.0, -th / 2.0);
      layout->show_in_cairo_context(cr);
      cr->restore();
    }
    return true;
  });
  wheel_.signal_scroll_event().connect([this](GdkEventScroll* e) {
    // A smooth scroll event moves one item whatever its size; only the sign of the delta counts.
    if (e->direction == GDK_SCROLL_UP) step(-1);
    else if (e->direction == GDK_SCROLL_DOWN) step(1);
    else if (e->direction == GDK_SCROLL_SMOOTH && e->delta_y != 0) step(e->delta_y > 0 ? 1 : -1);
    return true;
  });
  wheel_.signal_button_press_event().connect([this](GdkEventButton* e) {
    wheel_.grab_focus();
    dragStartY_ = e->y;
    dragStartGrams_ = selected_;
    return true;
  });
  // Dragging up brings heavier items to the centre, as a wheel turns.
  wheel_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
    // Measured from the press, not the previous event, so rounding does not build up: 100 pixels
    // up from 2500 is 2.27 items, giving 2502.
    select(dragStartGrams_ + static_cast<int>(std::lround((dragStartY_ - e->y) / kItemHeight)));
    return true;
  });
  wheel_.signal_key_press_event().connect([this](GdkEventKey* e) {
    if (e->keyval == GDK_KEY_Up) step(-1);
    else if (e->keyval == GDK_KEY_Down) step(1);
    else if (e->keyval == GDK_KEY_Page_Up) step(-100);
    else if (e->keyval == GDK_KEY_Page_Down) step(100);
    else return false;
    return true;
  });
  pack_start(wheel_, Gtk::PACK_SHRINK);
  update();
  show_all();
}

void VetraneWeightGramDial::step(int items) { select(selected_ + items); }

void VetraneWeightGramDial::select(int grams) {
  const int next = std::clamp(grams, kMinGrams, kMaxGrams);
  if (next == selected_) return;
  selected_ = next;
  update();
}

void VetraneWeightGramDial::update() {
  // Pango sizes are in 1024ths of a point; 34 pixels at 96 dpi make 25.5 points, written as 26112.
  readout_.set_markup("<span foreground=\"#F38FB6\" weight=\"bold\" size=\"" + std::to_string(34 * PANGO_SCALE * 3 / 4) +
                      "\">" + std::to_string(selected_) + " g</span>");
  wheel_.queue_draw();
}

platform::Task<std::optional<int>> showVetraneWeightGramPicker(Gtk::Widget* context, int startGrams, std::string title,
                                                               std::string cancelLabel, std::string confirmLabel) {
  auto* dial = Gtk::make_managed<VetraneWeightGramDial>(startGrams);
  AppDialogSpec spec;
  spec.title = std::move(title);
  spec.iconName = "list-add-symbolic";
  spec.accent = "#F38FB6";
  spec.content = dial;
  spec.actions.push_back({std::move(cancelLabel), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({std::move(confirmLabel),
                          [dial] {
                            if (dial->selectedGrams() > 0) closeAppDialog(dial->selectedGrams());
                          },
                          AppDialogActionStyle::primary});
  auto show = showAppDialog(context, std::move(spec));
  const std::any result = co_await std::move(show);
  // The pointer form gives null instead of throwing when the result holds no int, as when cancel
  // closes without a value. The confirmed value must stay exactly an int, or it would read as a
  // cancel.
  if (const int* grams = std::any_cast<int>(&result)) co_return *grams;
  co_return std::nullopt;
}

}  // namespace vantrel
