#pragma once
// The home views' own style classes, installed once for the screen.
namespace vantrel {

void ensureHomeStyles();
// The sheet ensureHomeStyles() installs, for a page installing several at once.
const char* homeStyleSheet();

}  // namespace vantrel
