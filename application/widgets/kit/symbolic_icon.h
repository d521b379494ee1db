#pragma once
// A theme's symbolic icon at a pixel size, shown without drawing an SVG where the build drew it.
#include <string>

namespace Gtk {
class Image;
}

namespace vantrel {

// Shows the symbolic icon `name` at `pixelSize` px, coloured by the image's style as any symbolic
// icon is. Adwaita has pictures of its symbolic icons at 16, 24, 32, 48, 64 and 96 px only; at
// another size GTK draws the icon's SVG, which loads the SVG renderer (some 7 MiB resident for
// the rest of the program's life) for a picture of a few hundred bytes. Under Adwaita at scale 1
// the picture the build drew from the same SVG (tools/symbolic_icons) is shown instead; under
// another theme, at another scale or without a drawn copy, the theme's icon as before.
void setSymbolicIcon(Gtk::Image& image, const char* name, int pixelSize);

// The picture drawn at build time for `name` at `pixelSize` px under the assets root, or "" when
// the build drew none.
std::string drawnSymbolicIconPath(const std::string& name, int pixelSize);

}  // namespace vantrel
