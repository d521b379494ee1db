/*
 * Computes how chat bubbles move, grow and fade as functions of a progress value t that runs from
 * 0 to 1, and decides what a tap does. bubbleEffectMatrix() picks an effect and builds its
 * transform, radialShake() moves the surrounding rows, and the enter and delete frames combine
 * height and opacity curves. Nothing is stored between calls: the time of the last tap belongs to
 * the caller, and bubbleTapOutcome() updates it.
 */
#include "application/core/chat/bubbles/bubble_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel {
namespace {
constexpr double kPi = std::numbers::pi;

// Matrices are column-major: row r, column c is at index c * 4 + r, which is why the translation
// sits in 12 and 13.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int c = 0; c < 4; ++c)
    for (int rw = 0; rw < 4; ++rw) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + rw] * b[c * 4 + k];
      r[c * 4 + rw] = s;
    }
  return r;
}
// Multiplies on the right, as rotateZ() and scale() do, so the step added last acts on a point
// first. In translate, rotate, scale order the offset is therefore neither rotated nor scaled.
Matrix4 translate(const Matrix4& m, double x, double y) {
  Matrix4 t = identityMatrix();
  t[12] = x;
  t[13] = y;
  return multiply(m, t);
}
Matrix4 rotateZ(const Matrix4& m, double r) {
  Matrix4 t = identityMatrix();
  t[0] = std::cos(r);
  t[1] = std::sin(r);
  t[4] = -std::sin(r);
  t[5] = std::cos(r);
  return multiply(m, t);
}
Matrix4 scale(const Matrix4& m, double sx, double sy) {
  Matrix4 t = identityMatrix();
  t[0] = sx;
  t[5] = sy;
  return multiply(m, t);
}

Matrix4 shake(double t) {
  // The envelope rises over the first 0.12 and decays exponentially, to about 0.045 at the end, so
  // the swings start from rest and die out.
  const double e = std::exp(-3.1 * t) * kEaseOutCubic(std::min(t / 0.12, 1.0));
  const double phi = t * 6.5 * 2 * kPi;
  const double s = std::sin(phi);
  Matrix4 m = translate(identityMatrix(), 28 * s * e, 4 * std::sin(0.5 * phi) * e);
  m[4] = 0.34 * s * e;  // row 0, column 1: x moves by this times y
  return rotateZ(m, 0.085 * std::sin(0.92 * phi) * e);
}

Matrix4 sight(double t) {
  double a;
  // Each piece starts at the scale where the one before ends: 1, 0.82, 1.52, 1.12 and back to 1.
  // Changing one constant means changing its neighbour, or the bubble jumps.
  if (t < 0.12) a = 1 - 0.18 * kEaseIn(t / 0.12);
  else if (t < 0.42) a = 0.82 + 0.7 * kEaseOutBack((t - 0.12) / 0.3);
  else if (t < 0.68) a = 1.52 - 0.4 * kEaseInOutCubic((t - 0.42) / 0.26);
  else {
    const double u = (t - 0.68) / 0.32, c = kEaseOutCubic(u);
    a = 1.12 - 0.12 * c + 0.035 * std::sin(2.2 * kPi * u) * (1 - c);
  }
  // Only growth above normal size lifts the bubble: a scale of 1.52 moves it by -5.2, while 0.82
  // does not move it.
  const double lift = std::clamp(a - 1, 0.0, 0.55);
  return scale(translate(identityMatrix(), 0, -10 * lift), a, a);
}

Matrix4 slap(double t) {
  double sx, sy, r, dy;
  // The fall starts at -520, small and tilted, and reaches offset 0 at t = 0.4.
  if (t < 0.4) {
    const double e = kEaseInExpo(t / 0.4);
    sx = sy = 0.14 + 0.92 * kEaseOutCubic(e);
    r = -0.16 * (1 - e);
    dy = -520 * (1 - e);
  } else if (t < 0.55) {
    const double p = kEaseOutCubic((t - 0.4) / 0.15);
    // k goes from 0 to 1 and back to 0, so the squash, at most 1.28 wide and 0.7 high, is gone
    // when the wobble below takes over.
    const double k = std::sin(kPi * p);
    sx = 1 + 0.28 * k;
    sy = 1 - 0.3 * k;
    r = 0.04 * std::sin(2 * kPi * p);
    dy = 32 * k;
  } else {
    const double u = (t - 0.55) / 0.45, e = std::exp(-2.8 * u), w = 0.08 * std::sin(2.8 * kPi * u) * e;
    sx = 1 - 0.6 * w;
    sy = 1 + w;
    r = 0.03 * std::sin(2.2 * kPi * u) * e;
    dy = -26 * std::sin(2.8 * kPi * u) * e;
  }
  return scale(rotateZ(translate(identityMatrix(), 0, dy), r), sx, sy);
}

}  // namespace

std::optional<BubbleEffect> parseBubbleEffect(const std::optional<std::string>& wire) {
  if (wire == "shake") return BubbleEffect::shake;
  if (wire == "sight") return BubbleEffect::sight;
  if (wire == "slap") return BubbleEffect::slap;
  return std::nullopt;
}
const char* bubbleEffectWireName(BubbleEffect e) {
  switch (e) {
    case BubbleEffect::sight: return "sight";
    case BubbleEffect::slap: return "slap";
    // Shake leaves the switch and shares the final return, so there is a result for any enum
    // value.
    case BubbleEffect::shake: break;
  }
  return "shake";
}
int bubbleEffectDurationMs(BubbleEffect e) {
  switch (e) {
    case BubbleEffect::sight: return 2360;
    case BubbleEffect::slap: return 2020;
    case BubbleEffect::shake: break;
  }
  return 2180;
}
BubbleEffectInfo bubbleEffectInfo(BubbleEffect e) {
  switch (e) {
    case BubbleEffect::sight:
      return {"Sight", "Látvány", "Shrink, then grow with a flourish", "Összehúzódik, aztán fellendül", 0xFF6FB1F0};
    case BubbleEffect::slap: return {"Slap", "Csapás", "Slam into the chat", "Belevág a chatbe", 0xFFF38FB6};
    case BubbleEffect::shake: break;
  }
  return {"Shake", "Rázás", "Wiggle the bubble side to side", "Jobbra-balra rezgeti a buborékot", 0xFF7C6FF0};
}

// Here t is the curve's x coordinate, so the parameter s that gives this x must be found before y
// can be evaluated. Sixty halvings narrow s to about the precision of a double.
double Cubic::operator()(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto bez = [](double a, double b, double s) { return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s; };
  // Solve x(s) = t by bisection: monotone in s for valid control points.
  double lo = 0, hi = 1, s = t;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    if (bez(x1, x2, s) < t) lo = s;
    else hi = s;
  }
  return bez(y1, y2, s);
}

// Both ends are tested before the division, so an empty interval cannot divide by zero. With 0 to
// 0.58, t = 0.29 evaluates the curve at 0.5.
double intervalValue(double t, double start, double end, const Cubic& curve) {
  if (t <= start) return 0;
  if (t >= end) return 1;
  return curve((t - start) / (end - start));
}

Matrix4 identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix4 bubbleEffectMatrix(BubbleEffect e, double t) {
  // Outside the run the bubble is at rest; without this, slap() at t = 0 would place it 520 units
  // away.
  if (t <= 0 || t >= 1) return identityMatrix();
  switch (e) {
    case BubbleEffect::sight: return sight(t);
    case BubbleEffect::slap: return slap(t);
    case BubbleEffect::shake: break;
  }
  return shake(t);
}

Offset2 radialShake(int delta, int maxRows, double t, double amplitude, double decay, double t0, double stagger) {
  const int n = std::abs(delta);
  if (n < 1 || n > maxRows || t <= 0 || t >= 1) return {};
  // Rows farther out start later and move less. For a nudge at distance 5 the start is 0.06 + 4 *
  // 0.016 = 0.124 and the strength 40 * exp(-0.4), about 26.8.
  const double local = t - t0 - stagger * (n - 1);
  if (local < 0 || local > 0.72) return {};
  const double f = std::exp(-decay * (n - 1)), e = std::exp(-2.4 * local), phi = kPi * local;
  // Rows on opposite sides move in opposite vertical directions; zero was ruled out above.
  const double sign = delta < 1 ? 1 : -1;
  return {amplitude * f * 0.18 * e * std::sin(3.4 * phi + n), sign * amplitude * f * e * std::sin(2.6 * phi)};
}
// The start at 0.4 matches the moment slap() lands.
Offset2 slapNeighborDisplacement(int delta, double t) { return radialShake(delta, 12, t, 48, 0.28, 0.4); }
Offset2 nudgeBubbleDisplacement(int index, double t) {
  // Index 0 is passed as 1 because radialShake() does not move distance 0.
  return radialShake(index == 0 ? 1 : index, 64, t, 40, 0.1, 0.06, 0.016);
}

double enterSpaceOpen(double t) { return intervalValue(t, 0.0, 0.58, kEaseOutCubic); }
double enterFade(double t, bool afterTypingIncoming) {
  return afterTypingIncoming ? intervalValue(t, 0.0, 1.0, kEaseOut) : intervalValue(t, 0.52, 1.0, kEaseOut);
}
// The old content is gone at 0.32, the height changes from 0.28 to 0.72 and the new content
// appears from 0.68, so neighbouring stages overlap by 0.04.
double deleteFromOpacity(double t) { return t < 0.32 ? 1 - kEaseOut(t / 0.32) : 0; }
double deleteHeightT(double t) {
  if (t <= 0.28) return 0;
  if (t >= 0.72) return 1;
  return kEaseInOutCubic((t - 0.28) / 0.44);
}
double deleteToOpacity(double t) { return t <= 0.68 ? 0 : kEaseOut((t - 0.68) / 0.32); }

BubbleEnterFrame bubbleEnterFrame(double t, double fullHeight, std::optional<double> slotHeight) {
  t = std::clamp(t, 0.0, 1.0);
  BubbleEnterFrame f;
  f.opacity = enterFade(t, slotHeight.has_value());
  // Up to 2 units of excess still count as fitting. A height of 60 in a slot of 59 only fades in;
  // in a slot of 40 it grows from 40 to 60 while shiftY goes from -20 to 0.
  if (slotHeight && fullHeight <= *slotHeight + 2) {
    f.height = fullHeight;  // fits the slot: it only fades in
  } else {
    const double from = slotHeight ? *slotHeight : 0;
    f.height = from + (fullHeight - from) * enterSpaceOpen(t);
  }
  f.shiftY = f.height - fullHeight;
  return f;
}

BubbleDeleteFrame bubbleDeleteFrame(double t, double oldHeight, double newHeight) {
  t = std::clamp(t, 0.0, 1.0);
  return {.height = oldHeight + (newHeight - oldHeight) * deleteHeightT(t),
          .fromOpacity = deleteFromOpacity(t),
          .toOpacity = deleteToOpacity(t)};
}

// A first tap replays at once instead of waiting for a second one. lastTapUs is in microseconds,
// and 0 means no tap is pending.
BubbleTapOutcome bubbleTapOutcome(const BubbleTapRules& rules, std::int64_t nowUs, std::int64_t& lastTapUs) {
  const bool second = lastTapUs > 0 && nowUs - lastTapUs <= std::int64_t(kDoubleTapMs) * 1000;
  if (second) {
    // Clearing the time makes a third quick tap start a new pair. Without readAloud the second tap
    // goes on to the replay rule.
    lastTapUs = 0;
    if (rules.readAloud) return BubbleTapOutcome::readAloud;
  } else {
    lastTapUs = nowUs;
  }
  return rules.replayAllowed ? BubbleTapOutcome::replay : BubbleTapOutcome::none;
}

}  // namespace vantrel
