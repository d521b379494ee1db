#pragma once
// The home views' own style classes, installed once for the screen.
namespace vantrel {

void ensureHomeStyles();

}  // namespace vantrel
