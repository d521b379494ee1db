#pragma once
// Where the chat's upload badge and its panel sit in the host area, and the morph between them.
// Pure numbers, so the layout rules are tested without a display.
#include <cstddef>

namespace vantrel {

inline constexpr double kUploadBadgeBox = 82;
inline constexpr int kUploadBadgeMorphMs = 520;

struct UploadBadgeRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const UploadBadgeRect&) const = default;
};

// The band the badge and the panel live in: from 12 below the header to 12 above the bottom.
struct UploadBadgeBand {
  double top = 0, bottom = 0;
  double free() const { return bottom - top; }
};
UploadBadgeBand uploadBadgeBand(double topInset, double hostHeight);

// The collapsed badge: at the end edge, centred in the band, moved by the drag. The vertical drag
// stays inside the band; the horizontal one is not limited.
UploadBadgeRect uploadBadgeCollapsedBox(const UploadBadgeBand& band, double hostWidth, double dragX, double dragY);

// What the panel's size depends on besides the band. The screen is the window the host is in.
struct UploadPanelHost {
  double width = 0, height = 0;               // the host area
  double screenWidth = 0, screenHeight = 0;
  double keyboardInset = 0;                   // at the bottom
};
// The height the panel's header and rows want for `jobs` jobs.
double uploadPanelWantedHeight(std::size_t jobs);
double uploadPanelHeightCap(const UploadBadgeBand& band, const UploadPanelHost& host);
UploadBadgeRect uploadPanelBox(const UploadBadgeBand& band, const UploadPanelHost& host, std::size_t jobs);

// The morph at curved value t (0 collapsed, 1 expanded).
UploadBadgeRect uploadBadgeMorphBox(const UploadBadgeRect& badge, const UploadBadgeRect& panel, double t);
double uploadBadgeMorphRadius(double t);  // the box's corners: 41 to 28
double uploadBadgeShellRadius(double t);  // the ring's tinted square: 35 to 28
double uploadBadgeShellOpacity(double t);
double uploadPanelOpacity(double t);
// The panel exists only in the second half of the morph.
bool uploadPanelBuilt(double t);
double uploadBadgeScrimAlpha(double t);

// The morph's curved value for the clock's linear value: ease-in-out cubic while opening, ease-out
// cubic while closing.
double uploadBadgeMorphCurve(double linear, bool opening);

}  // namespace vantrel
