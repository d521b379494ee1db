#pragma once
// Symbolic icons drawn at a size the icon theme has no bitmap for (22 px, 20 px) are rendered
// from SVG, about a millisecond each and a few more for the first one (the SVG loader and its
// libraries load then); an image renders its icon when first drawn, on the main thread, inside
// the frame that shows it. `prefetchSymbolicIcons` renders the symbolic icons of the images
// under a widget ahead, on GTK's worker threads, into the icon theme's own cache, so that frame
// finds them drawn. The colours are read from each image's style when asked: call it once the
// images are placed in the widgets that style them. An image drawn before its icon is ready
// renders it itself, as without this. Main thread only.
#include <gtkmm/widget.h>

namespace vantrel {

void prefetchSymbolicIcons(Gtk::Widget& root);
// Prefetches still running (tests wait for none).
int pendingSymbolicIconPrefetches();

}  // namespace vantrel
