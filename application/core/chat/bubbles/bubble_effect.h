#pragma once
// Bubble effects: the three kinds with their wire names and durations, the named easing curves,
// the pure motion of a playing bubble and of its neighbours, and the curves of the animated row.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

enum class BubbleEffect { shake, sight, slap };

std::optional<BubbleEffect> parseBubbleEffect(const std::optional<std::string>& wire);
const char* bubbleEffectWireName(BubbleEffect e);
int bubbleEffectDurationMs(BubbleEffect e);
struct BubbleEffectInfo {
  const char* labelEn;
  const char* labelHu;
  const char* subtitleEn;
  const char* subtitleHu;
  unsigned accent;
};
BubbleEffectInfo bubbleEffectInfo(BubbleEffect e);

// A cubic Bézier easing from (0, 0) to (1, 1).
struct Cubic {
  double x1, y1, x2, y2;
  double operator()(double t) const;
};
inline constexpr Cubic kEaseIn{0.42, 0.0, 1.0, 1.0};
inline constexpr Cubic kEaseOut{0.0, 0.0, 0.58, 1.0};
inline constexpr Cubic kEaseOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr Cubic kEaseInOutCubic{0.645, 0.045, 0.355, 1.0};
inline constexpr Cubic kEaseOutBack{0.175, 0.885, 0.32, 1.275};
inline constexpr Cubic kEaseInExpo{0.95, 0.05, 0.795, 0.035};
// 0 before start, 1 after end, the curve in between.
double intervalValue(double t, double start, double end, const Cubic& curve);

// Column-major 4 x 4, as cairo and GL read it: m[col * 4 + row].
using Matrix4 = std::array<double, 16>;
Matrix4 identityMatrix();
Matrix4 bubbleEffectMatrix(BubbleEffect e, double t);

struct Offset2 {
  double x = 0, y = 0;
};
Offset2 radialShake(int delta, int maxRows, double t, double amplitude, double decay, double t0, double stagger = 0.028);
Offset2 slapNeighborDisplacement(int delta, double t);
Offset2 nudgeBubbleDisplacement(int index, double t);

// The row's enter and delete curves.
double enterSpaceOpen(double t);
double enterFade(double t, bool afterTypingIncoming);
double deleteFromOpacity(double t);
double deleteHeightT(double t);
double deleteToOpacity(double t);
inline constexpr int kEnterMs = 300, kDeleteMs = 380, kDoubleTapMs = 320;

// One frame of a row's entrance at progress t: the row's height, how far its bottom-aligned plan
// is moved down inside it (the top is clipped), and its opacity. With `slotHeight` (a newest
// incoming row taking over the typing slot) it starts at exactly the slot's height.
struct BubbleEnterFrame {
  double height = 0, shiftY = 0, opacity = 1;
};
BubbleEnterFrame bubbleEnterFrame(double t, double fullHeight, std::optional<double> slotHeight);

// One frame of the cross-fade into the deleted placeholder: both plans top-aligned and clipped
// to `height`.
struct BubbleDeleteFrame {
  double height = 0, fromOpacity = 1, toOpacity = 0;
};
BubbleDeleteFrame bubbleDeleteFrame(double t, double oldHeight, double newHeight);

// What a tap on a bubble does with the time of the previous tap (`lastTapUs`, 0 for none).
enum class BubbleTapOutcome { replay, readAloud, none };
struct BubbleTapRules {
  bool replayAllowed = false;
  bool readAloud = false;  // reading tapped messages aloud is active
};
// The tap handler over a bubble: a tap within 320 ms of the previous one reads aloud when it
// can, else it replays as any other tap does; `lastTapUs` becomes the tap's time, or 0 when the
// tap completed a double tap.
BubbleTapOutcome bubbleTapOutcome(const BubbleTapRules& rules, std::int64_t nowUs, std::int64_t& lastTapUs);

}  // namespace vantrel
