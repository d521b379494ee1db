/*
 * Joins the style sheets not yet seen into one provider for the default screen and remembers them
 * by address.
 */
#include "application/widgets/kit/style_sheet.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <set>
#include <string>

namespace vantrel {

namespace {
std::set<const char*>& installedSheets() {
  static std::set<const char*> installed;
  return installed;
}
}  // namespace

void installStyleSheetOnce(const char* css) { installStyleSheetsOnce({css}); }

void installStyleSheetsOnce(std::initializer_list<const char*> sheets) {
  // In their order, as separate providers added one after another would rank them.
  std::string css;
  // insert() reports true only for a new address, so a sheet listed twice is added once. Equal
  // text at another address counts as another sheet.
  for (const char* sheet : sheets)
    if (installedSheets().insert(sheet).second) css.append(sheet).append("\n");
  // With nothing new, no provider is added and the screen is not restyled.
  if (css.empty()) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

int styleSheetsInstalled() { return static_cast<int>(installedSheets().size()); }

}  // namespace vantrel
