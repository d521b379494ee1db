#pragma once
// What paints and drives the cards of a row (BubblePaintOp::card, BubbleHit::card). The bubbles
// only know this interface; the file cards implement it and the chat screen installs one per
// list in its BubbleRowContext.
#include <cairo.h>
#include <sigc++/signal.h>

#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

class BubbleCardHost {
 public:
  virtual ~BubbleCardHost() = default;
  virtual void paint(cairo_t* cr, const BubblePaintOp& op, const BubbleRowInput& row) = 0;
  // A press on a card part; `ratio` is where it fell across the part (0..1), for seeking.
  virtual void activate(const BubbleRowInput& row, BubbleCardPart part, double ratio) = 0;
  // Something a card shows changed: rows repaint (their plans stay).
  virtual sigc::signal<void()>& signalChanged() = 0;
};

}  // namespace vantrel
