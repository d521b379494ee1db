/*
 * Lays out one round mark for a sent message and two overlapping ones otherwise, as steps that
 * must be drawn in list order.
 */
#include "application/core/chat/bubbles/receipt_mark.h"

namespace vantrel {

double receiptMarkWidth(ReceiptState s) { return s == ReceiptState::sent ? 11 : 17; }

std::vector<ReceiptStep> receiptMarkSteps(ReceiptState s, double h) {
  const bool read = s == ReceiptState::read;
  auto mark = [&](double cx) {
    std::vector<ReceiptStep> v;
    // Read marks are filled and their check is erased out of the disc; the others are outlined
    // with a drawn check.
    if (read) v.push_back({ReceiptStep::disc, cx, h / 2, 5.5, 0, false});
    else v.push_back({ReceiptStep::ring, cx, h / 2, 4.95, 1.1, false});
    v.push_back({ReceiptStep::check, cx, h / 2, 0, read ? 1.25 : 1.0, read});
    return v;
  };
  std::vector<ReceiptStep> steps = mark(5.5);
  if (s != ReceiptState::sent) {
    // The second mark reaches 4.95 + 1.1 / 2 = 5.5 from its centre, so clearing 6.8 first leaves a
    // gap of 1.3 around it.
    steps.push_back({ReceiptStep::carve, 11.5, h / 2, 6.8, 0, true});
    auto second = mark(11.5);
    steps.insert(steps.end(), second.begin(), second.end());
  }
  return steps;
}

std::vector<Point2> receiptCheckPoints(double cx, double cy) {
  return {{cx - 2.1, cy + 0.2}, {cx - 0.7, cy + 1.7}, {cx + 2.3, cy - 1.6}};
}

Argb receiptMarkColour(bool light, std::optional<Argb> colour) {
  if (colour) return *colour;
  return light ? 0xFFFFFFFF : 0xFF7A7A7F;
}

}  // namespace vantrel
