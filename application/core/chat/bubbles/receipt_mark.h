#pragma once
// The receipt mark as a list of drawing steps, so that its geometry is plain data; the painter
// in widgets/bubbles runs them on an offscreen group.
#include <optional>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"

namespace vantrel {

struct ReceiptStep {
  enum Kind { ring, disc, check, carve } kind;
  double cx, cy;
  double radius = 0;      // ring, disc, carve
  double strokeWidth = 0; // ring, check
  bool erase = false;     // drawn with destination-out
};
// Width of the mark: 11 for sent, 17 otherwise; always 11 high.
double receiptMarkWidth(ReceiptState s);
std::vector<ReceiptStep> receiptMarkSteps(ReceiptState s, double height);
// The check polyline around a centre.
struct Point2 {
  double x, y;
};
std::vector<Point2> receiptCheckPoints(double cx, double cy);
Argb receiptMarkColour(bool light, std::optional<Argb> colour);

}  // namespace vantrel
