/*
 * Lays out the signed-out page as one centred column with the icon above a card that holds the
 * title. The texts are read once, at construction.
 */
#include "application/screens/setup_screen.h"

#include "application/core/app_identity.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/app_identity_icon.h"

namespace vantrel {

SetupScreen::SetupScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("SetupScreen");
  get_style_context()->add_class("app-page");
  const auto& l10n = AppLocalizations::of();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 18);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_margin_start(24);
  column->set_margin_end(24);
  // The product's own icon, whatever the identity.
  column->pack_start(*Gtk::make_managed<AppIdentityIcon>(appIdentityOption(0), 72), Gtk::PACK_SHRINK);
  // The card is a member so that form() can hand it out. Widgets packed into it later land below
  // the title and must be shown by whoever adds them, since show_all() below runs once.
  form_.get_style_context()->add_class("setup-card");
  title_.set_text(l10n.setupTitle());
  title_.get_style_context()->add_class("setup-title");
  form_.pack_start(title_, Gtk::PACK_SHRINK);
  column->pack_start(form_, Gtk::PACK_SHRINK);
  pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
