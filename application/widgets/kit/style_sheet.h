#pragma once
// Screen-wide style sheets of the pages and widgets that carry their own look.

#include <initializer_list>

namespace vantrel {

// Installs `css` for the default screen, at application priority, the first time a given sheet
// (by address: pass a literal) is asked for; later calls do nothing.
void installStyleSheetOnce(const char* css);
// The same for several sheets in one provider: each sheet added for the screen restyles every
// widget on it, so a page installs the sheets of its widgets together before building them.
void installStyleSheetsOnce(std::initializer_list<const char*> sheets);
// How many sheets were installed so far (a reading for tests).
int styleSheetsInstalled();

}  // namespace vantrel
