#pragma once
// Screen-wide style sheets of the pages and widgets that carry their own look.

namespace vantrel {

// Installs `css` for the default screen, at application priority, the first time a given sheet
// (by address: pass a literal) is asked for; later calls do nothing.
void installStyleSheetOnce(const char* css);
// How many sheets were installed so far (a reading for tests).
int styleSheetsInstalled();

}  // namespace vantrel
