#pragma once
// The party and heart particle layers over the message list: a play runs the emitter for 3 s,
// particles blast straight down from the top-left corner and fall under gravity and drag. The
// layer takes no pointer input, so the list scrolls and takes taps while particles fall.
#include <cstdint>
#include <random>
#include <vector>

#include <gtkmm/drawingarea.h>

namespace vantrel {

struct ParticleSettings {
  std::vector<unsigned> colours;  // ARGB
  double minSize = 4, maxSize = 12;
  int perEmission = 30;
  double emissionChance = 0.6;  // per frame while particles are alive
  double gravity = 0.03;
  bool hearts = false;  // heart outlines, else five-pointed stars
  static ParticleSettings party();
  static ParticleSettings heart();
};

// The particles without any widget: one step per frame.
class ParticleSystem {
 public:
  struct Particle {
    double x, y, vx, vy, w, h;
    unsigned colour;
  };
  static constexpr double kDrag = 0.05;
  static constexpr double kMinForce = 5, kMaxForce = 20;
  static constexpr std::int64_t kRunUs = 3'000'000;

  explicit ParticleSystem(ParticleSettings settings, std::uint32_t seed = std::random_device{}());
  void play(std::int64_t nowUs);
  // Advances one frame: emits while playing, moves the particles, drops those below `height`.
  void step(std::int64_t nowUs, double height);
  bool emitting(std::int64_t nowUs) const { return startUs_ >= 0 && nowUs - startUs_ < kRunUs; }
  bool idle(std::int64_t nowUs) const { return !emitting(nowUs) && particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  const ParticleSettings& settings() const { return settings_; }

 private:
  void emit();
  ParticleSettings settings_;
  std::mt19937 rng_;
  std::vector<Particle> particles_;
  std::int64_t startUs_ = -1;
};

class ChatEffectLayer : public Gtk::DrawingArea {
 public:
  explicit ChatEffectLayer(ParticleSettings settings);
  ~ChatEffectLayer() override;
  void play();
  bool running() const { return tick_ != 0; }
  std::size_t particleCount() const { return system_.particles().size(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  ParticleSystem system_;
  guint tick_ = 0;
  bool pendingPlay_ = false;
};

}  // namespace vantrel
