#pragma once
// What paints and drives the cards of a row (BubblePaintOp::card, BubbleHit::card). The bubbles
// only know this interface; the file cards implement it and the chat screen installs one per
// list in its BubbleRowContext.
#include <cairo.h>
#include <sigc++/signal.h>

#include <string>

#include "application/widgets/bubbles/bubble_layout.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

class BubbleCardHost {
 public:
  virtual ~BubbleCardHost() = default;
  virtual void paint(cairo_t* cr, const BubblePaintOp& op, const BubbleRowInput& row) = 0;
  // A press on a card part; `ratio` is where it fell across the part (0..1), for seeking.
  virtual void activate(const BubbleRowInput& row, BubbleCardPart part, double ratio) = 0;
  // A press held on a text file's row (`BubbleHit::holdToPeek`) of the row widget `from`: a
  // preview of the file's start shows over the app until `endPeek`; false when none can show.
  virtual bool beginPeek(const BubbleRowInput&, Gtk::Widget& /*from*/) { return false; }
  virtual void endPeek() {}
  // Something a card shows changed: rows repaint (their plans stay).
  virtual sigc::signal<void()>& signalChanged() = 0;
  // A message's card learned something that changes its plan (a label read from the file): the
  // list drops the message's plans and its row plans again.
  sigc::signal<void(const std::string&)>& signalReplan() { return replan_; }

 protected:
  sigc::signal<void(const std::string&)> replan_;
};

}  // namespace vantrel
