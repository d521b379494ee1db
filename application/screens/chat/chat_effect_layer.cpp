/*
 * Draws a burst of falling stars or hearts over the chat. `play()` shows the layer and starts a
 * tick callback; each frame then moves the particle system one step and asks for a redraw, and
 * `on_draw()` paints the particles as they stand. Once the system reports itself idle, the
 * callback ends and the layer hides until the next play. The particle system has no clock of its
 * own and relies on the frame times passed to it.
 */
#include "application/screens/chat/chat_effect_layer.h"

#include <gdkmm/frameclock.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

void starPath(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double w, double h) {
  // Ten corners alternate between the outer and inner radius, starting at the top. The longer side
  // is stretched: in a 20x10 box the radii are 5 and 2.25, and x offsets are doubled.
  const double outer = std::min(w, h) / 2, inner = outer * 0.45;
  for (int k = 0; k < 10; ++k) {
    const double r = k % 2 ? inner : outer;
    const double a = -M_PI / 2 + k * M_PI / 5;
    const double x = cx + r * std::cos(a) * (w / std::min(w, h)), y = cy + r * std::sin(a) * (h / std::min(w, h));
    if (k == 0)
      cr->move_to(x, y);
    else
      cr->line_to(x, y);
  }
  cr->close_path();
}

void heartPath(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double w, double h) {
  const double x = cx - w / 2, y = cy - h / 2;
  // Starts at the notch, 30 % down the middle, runs down the left side to the tip at the bottom
  // and back up the right.
  cr->move_to(x + w / 2, y + h * 0.3);
  cr->curve_to(x + w / 2, y, x, y, x, y + h * 0.3);
  cr->curve_to(x, y + h * 0.6, x + w / 2, y + h * 0.8, x + w / 2, y + h);
  cr->curve_to(x + w / 2, y + h * 0.8, x + w, y + h * 0.6, x + w, y + h * 0.3);
  cr->curve_to(x + w, y, x + w / 2, y, x + w / 2, y + h * 0.3);
  cr->close_path();
}

}  // namespace

ParticleSettings ParticleSettings::party() {
  return {{0xFFFFD700, 0xFFFFF44F, 0xFFFF8C00, 0xFFFF4500}, 4, 12, 30, 0.6, 0.03, false};
}

ParticleSettings ParticleSettings::heart() {
  return {{0xFFE53935, 0xFFEF5350, 0xFFEC407A, 0xFFF48FB1}, 6, 14, 24, 0.55, 0.025, true};
}

ParticleSystem::ParticleSystem(ParticleSettings settings, std::uint32_t seed) : settings_(std::move(settings)), rng_(seed) {}

void ParticleSystem::play(std::int64_t nowUs) { startUs_ = nowUs; }

void ParticleSystem::emit() {
  std::uniform_real_distribution<double> force(kMinForce, kMaxForce), size(settings_.minSize, settings_.maxSize),
      spread(-0.35, 0.35);
  // The upper bound is inclusive, hence the - 1; the settings must hold at least one colour, or it
  // would wrap around.
  std::uniform_int_distribution<std::size_t> colour(0, settings_.colours.size() - 1);
  for (int k = 0; k < settings_.perEmission; ++k) {
    // Straight down (π/2) with a little scatter, so the blast fans out.
    const double a = M_PI / 2 + spread(rng_), f = force(rng_);
    // Particles start at the layer's top left corner. Width and height are drawn separately, so
    // shapes are seldom regular.
    particles_.push_back({0, 0, f * std::cos(a), f * std::sin(a), size(rng_), size(rng_), settings_.colours[colour(rng_)]});
  }
}

void ParticleSystem::step(std::int64_t nowUs, double height) {
  if (emitting(nowUs)) {
    std::uniform_real_distribution<double> chance(0, 1);
    // With nothing in the air it emits without asking chance, so a play shows particles from its
    // first step.
    if (particles_.empty() || chance(rng_) < settings_.emissionChance) emit();
  }
  for (auto& p : particles_) {
    // Each call is one fixed step, whatever time has passed; `nowUs` only decides whether new
    // particles may come.
    p.vy += settings_.gravity * 10;
    p.vx *= 1 - kDrag;
    p.vy *= 1 - kDrag;
    p.x += p.vx;
    p.y += p.vy;
  }
  // `p.y` is the centre, so a particle goes only when well out of sight: with a height of 600 and
  // `p.h` 20 it is dropped beyond 620, though its top edge left the view at 610.
  std::erase_if(particles_, [height](const Particle& p) { return p.y - p.h > height; });
}

ChatEffectLayer::ChatEffectLayer(ParticleSettings settings) : system_(std::move(settings)) {
  set_name(system_.settings().hearts ? "ChatHeartsLayer" : "ChatPartyLayer");
  set_can_focus(false);
  set_no_show_all(true);
}

ChatEffectLayer::~ChatEffectLayer() {
  removeTickCallback(*this, tick_);
}

void ChatEffectLayer::play() {
  show();
  // The start is left to the next tick, which knows the frame time. Playing again during a run
  // restarts emission and keeps the particles already falling.
  pendingPlay_ = true;
  if (!tick_) tick_ = add_tick_callback(sigc::mem_fun(*this, &ChatEffectLayer::onTick));
}

bool ChatEffectLayer::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const std::int64_t now = clock->get_frame_time();
  if (pendingPlay_) {
    pendingPlay_ = false;
    system_.play(now);
  }
  system_.step(now, get_allocated_height());
  queue_draw();
  if (!system_.idle(now)) return true;
  // Cleared so that the next `play()` adds a callback again.
  tick_ = 0;
  hide();
  return false;
}

bool ChatEffectLayer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  for (const auto& p : system_.particles()) {
    // Colours are packed as ARGB: 0xFFFFD700 gives red 1.0, green 215 / 255 = 0.84, blue 0 and
    // full alpha.
    cr->set_source_rgba(((p.colour >> 16) & 0xFF) / 255.0, ((p.colour >> 8) & 0xFF) / 255.0, (p.colour & 0xFF) / 255.0,
                        ((p.colour >> 24) & 0xFF) / 255.0);
    if (system_.settings().hearts)
      heartPath(cr, p.x, p.y, p.w, p.h);
    else
      starPath(cr, p.x, p.y, p.w, p.h);
    cr->fill();
  }
  return false;
}

}  // namespace vantrel
