#include "application/widgets/assistant/orlaine_server_activity_banner.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/core/common/text_trim.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .orlaine-activity { background: none; border: 1px solid rgba(124,111,240,0.22);
                        border-radius: 16px; padding: 11px 14px; margin: 6px 12px 0 12px;
                        box-shadow: 0 4px 14px rgba(124,111,240,0.10); }
    .orlaine-activity spinner { color: rgba(124,111,240,0.85); min-width: 22px; min-height: 22px; }
    .orlaine-activity-title { font-weight: 700; color: #4A3F7A; font-size: 13.5px; }
    .orlaine-activity-detail { color: rgba(91,83,120,0.82); font-size: 12px; }
  )css");
}

constexpr double kShimmerSeconds = 1.8;

double easeInOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

double channel(unsigned argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; }

}  // namespace

void paintOrlaineActivityCard(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double s) {
  // Three equal stops, the middle one washed toward mint by s, over a span that drifts right by a
  // fifth of the width as s goes from 0 to 1.
  auto g = Cairo::LinearGradient::create(0.2 * s * w, 0, (1 + 0.2 * s) * w, 0);
  constexpr unsigned lilac = 0xFFF3F0FF, mint = 0xFFE8F7F3;
  auto mix = [&](int shift) { return channel(mint, shift) + (channel(lilac, shift) - channel(mint, shift)) * s; };
  g->add_color_stop_rgb(0, channel(lilac, 16), channel(lilac, 8), channel(lilac, 0));
  g->add_color_stop_rgb(0.5, mix(16), mix(8), mix(0));
  g->add_color_stop_rgb(1, channel(lilac, 16), channel(lilac, 8), channel(lilac, 0));
  const double r = std::min({16.0, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(w - r, r, r, -M_PI / 2, 0);
  cr->arc(w - r, h - r, r, 0, M_PI / 2);
  cr->arc(r, h - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  cr->set_source(g);
  cr->fill();
}

std::string orlaineActivityTitle(const std::optional<std::string>& title, bool hu) {
  if (title && !title->empty()) return *title;
  return hu ? "A szerveren dolgozik…" : "Working on the server…";
}

OrlaineServerActivityBanner::OrlaineServerActivityBanner() {
  ensureStyles();
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(200);
  set_valign(Gtk::ALIGN_START);
  card_.get_style_context()->add_class("orlaine-activity");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("orlaine-activity-title");
  detail_.set_xalign(0);
  detail_.set_line_wrap(true);
  detail_.set_lines(2);
  detail_.set_ellipsize(Pango::ELLIPSIZE_END);
  detail_.get_style_context()->add_class("orlaine-activity-detail");
  detail_.set_no_show_all(true);
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  texts_.pack_start(detail_, Gtk::PACK_SHRINK);
  card_.pack_start(spinner_, Gtk::PACK_SHRINK);
  card_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  card_.set_spacing(12);
  spinner_.set_size_request(22, 22);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  texts_.set_spacing(3);
  // The fill under the card's content: only this redraws on each shimmer tick.
  card_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        Gtk::Allocation a = card_.get_allocation();
        auto style = card_.get_style_context();
        const auto margin = style->get_margin(style->get_state());
        cr->save();
        cr->translate(margin.get_left(), margin.get_top());
        paintOrlaineActivityCard(cr, a.get_width() - margin.get_left() - margin.get_right(),
                                 a.get_height() - margin.get_top() - margin.get_bottom(), shimmer());
        cr->restore();
        return false;
      },
      false);
  add(card_);
  card_.show_all();
  set_reveal_child(false);
}

OrlaineServerActivityBanner::~OrlaineServerActivityBanner() { removeTickCallback(card_, tick_); }

double OrlaineServerActivityBanner::shimmer() const {
  const double leg = phase_ < kShimmerSeconds ? phase_ / kShimmerSeconds : 2 - phase_ / kShimmerSeconds;
  return easeInOutCubic(std::clamp(leg, 0.0, 1.0));
}

// Runs forward and back while shown; hidden, it stops where it stands.
void OrlaineServerActivityBanner::syncShimmer(bool shown) {
  if (shown && !tick_) {
    last_ = 0;
    tick_ = card_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const gint64 now = clock->get_frame_time();
      if (last_) phase_ = std::fmod(phase_ + static_cast<double>(now - last_) / 1e6, 2 * kShimmerSeconds);
      last_ = now;
      card_.queue_draw();
      return true;
    });
  } else if (!shown && tick_) {
    removeTickCallback(card_, tick_);
  }
}

void OrlaineServerActivityBanner::update(const std::string& title, const std::optional<std::string>& detail, bool shown) {
  title_.set_text(title);
  detail_.set_visible(detail && !trimmedText(*detail).empty());
  if (detail) detail_.set_text(*detail);
  if (shown) spinner_.start();
  else spinner_.stop();
  set_reveal_child(shown);
  set_visible(shown || get_child_revealed());
  syncShimmer(shown);
}

}  // namespace vantrel
