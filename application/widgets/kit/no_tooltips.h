#pragma once
// The application shows no tooltips. Every widget's tooltip text stays what assistive technology
// reads (its accessible name, or its description when the code named the widget itself), and no
// tooltip window ever opens: a widget keeps `has-tooltip` off whenever it is added to a
// container, is shown, or gets a tooltip later.
namespace vantrel {

// Once per process; the theme installs it (AppTheme::apply).
void installNoTooltips();

}  // namespace vantrel
