/*
 * Builds the composer's attachment tiles and, above them, an optional strip of media. The whole
 * content follows from compact_ and mediaBank_: a change of mode sets the flag and runs rebuild(),
 * which discards both rows and creates them again. The callbacks in actions_ supply the strips and
 * handle the other taps.
 */
#include "application/widgets/composer/composer_attach_panel.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>

#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

ComposerAttachPanel::ComposerAttachPanel(bool compact, ComposerAttachActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), compact_(compact), actions_(std::move(actions)) {
  get_style_context()->add_class("composer-attach-panel");
  installStyleSheetOnce(
      ".composer-attach-icon { background-color: #ffffff; border-radius: 24px; color: #3a3a3a;"
      " box-shadow: 0 1px 2px alpha(black, 0.25); }");
  set_margin_start(8);
  set_margin_end(8);
  pack_start(strip_, Gtk::PACK_SHRINK);
  pack_start(row_, Gtk::PACK_SHRINK);
  // Outside compact mode the tiles share the width equally; in compact mode they keep their own
  // size.
  row_.set_homogeneous(!compact_);
  rebuild();
}

// Returns to the gallery mode, and asks for a new strip even if that mode was already showing.
void ComposerAttachPanel::reset() {
  mediaBank_ = false;
  rebuild();
}

void ComposerAttachPanel::rebuild() {
  discardChildren(row_);
  discardChildren(strip_);
  // The list holds plain pointers to the buttons just discarded, so it has to be emptied along
  // with the row.
  tiles_.clear();
  const auto& t = AppLocalizations::of();
  stripChild_ = nullptr;
  // Media bank mode shows its own strip or none; it doesn't fall back to the gallery strip, which
  // appears in compact mode alone.
  if (mediaBank_ && actions_.mediaBankStrip) stripChild_ = actions_.mediaBankStrip();
  else if (!mediaBank_ && compact_ && actions_.galleryStrip) stripChild_ = actions_.galleryStrip();
  if (stripChild_) strip_.pack_start(*stripChild_, Gtk::PACK_EXPAND_WIDGET);
  // The gap belongs to the strip, so no empty space is left above the tiles without one.
  strip_.set_margin_bottom(stripChild_ ? 12 : 0);
  auto add = [&](const char* icon, const std::string& label, std::function<void()> tap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    img->get_style_context()->add_class("composer-attach-icon");
    img->set_size_request(48, 48);
    img->set_halign(Gtk::ALIGN_CENTER);
    auto* l = Gtk::make_managed<Gtk::Label>(label);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_max_width_chars(10);
    box->pack_start(*img, Gtk::PACK_SHRINK);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    b->add(*box);
    b->set_size_request(76, -1);
    b->set_relief(Gtk::RELIEF_NONE);
    b->signal_clicked().connect([tap] {
      // An action that was left unset makes its tile do nothing; calling an empty std::function
      // would throw.
      if (tap) tap();
    });
    row_.pack_start(*b, compact_ ? Gtk::PACK_SHRINK : Gtk::PACK_EXPAND_WIDGET);
    tiles_.emplace_back(label, b);
  };
  if (compact_) add("image-x-generic-symbolic", t.pick("Photos", "Fotók"), actions_.photos);
  // This tile names the mode a tap leads to, so its label and icon change with each flip.
  add(mediaBank_ ? "insert-image-symbolic" : "folder-pictures-symbolic",
      mediaBank_ ? t.pick("Gallery", "Galéria") : t.pick("Media Bank", "Média bank"), [this] {
        // Flipped after the click has been handled: the tile is rebuilt.
        Glib::signal_idle().connect_once([this] {
          mediaBank_ = !mediaBank_;
          rebuild();
        });
      });
  add("text-x-generic-symbolic", t.pick("File", "Fájl"), actions_.file);
  add("find-location-symbolic", t.pick("Location", "Hely"), actions_.location);
  if (compact_) {
    add("mark-location-symbolic", t.pick("Live location", "Élő helyzet"), actions_.liveLocation);
    add("avatar-default-symbolic", t.pick("Contact", "Névjegy"), actions_.contact);
  }
  // The composer sets no-show-all on the panel, which makes the panel's own show_all() do
  // nothing: the rows are shown one level down.
  strip_.show_all();
  row_.show_all();
}

// Labels come in display order and in the current language.
std::vector<std::string> ComposerAttachPanel::actionLabels() const {
  std::vector<std::string> out;
  for (const auto& [label, b] : tiles_) out.push_back(label);
  return out;
}

// Looks up by the localised label, so the mode tile is found just under the name it shows now. The
// pointer holds until the next rebuild(); an unknown label gives null.
Gtk::Button* ComposerAttachPanel::action(const std::string& label) {
  for (auto& [l, b] : tiles_)
    if (l == label) return b;
  return nullptr;
}

}  // namespace vantrel
