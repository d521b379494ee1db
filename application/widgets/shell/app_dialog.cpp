/*
 * Builds a centred modal card from a spec and returns a task for the value it is closed with. The
 * constructor stacks the icon tile, title, message, extra content and action buttons, leaving out
 * optional parts the spec lacks, and on_draw paints the background behind them. showAppDialog
 * sizes the card to its overlay host and passes it to ModalLayer; action callbacks can end it
 * through closeAppDialog. showAppConfirmDialog sits on top and turns the closing value into yes,
 * no or no answer.
 */
#include "application/widgets/shell/app_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/shell/modal_layer.h"

namespace vantrel {

namespace {

// An empty string counts as blank too. The unsigned char parameter matters: std::isspace is
// undefined for negative values, which the bytes of accented UTF-8 letters can be as plain char.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Expects a # and six hex digits: #7C6FF0 gives 124, 111 and 240 over 255. The short form is not
// expanded, so #FFF would read as 000FFF, and text that does not start with a hex number makes
// std::stoul throw.
void rgb(const std::string& hex, double& r, double& g, double& b) {
  unsigned v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
  r = ((v >> 16) & 0xFF) / 255.0;
  g = ((v >> 8) & 0xFF) / 255.0;
  b = (v & 0xFF) / 255.0;
}

// The 56 px hero tile: a soft accent gradient, a thin accent border and the icon in the accent.
class HeroIcon : public Gtk::Overlay {
 public:
  HeroIcon(const std::string& iconName, const std::string& accent) : accent_(accent) {
    set_size_request(56, 56);
    set_halign(Gtk::ALIGN_CENTER);
    area_.set_size_request(56, 56);
    area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      double r, g, b;
      rgb(accent_, r, g, b);
      // Half a pixel of inset centres the 1 px border on whole pixels instead of smearing it over
      // two; fill_preserve keeps the path for that stroke.
      roundedRectPath(cr, 0.5, 0.5, 55, 55, 18);
      auto grad = Cairo::LinearGradient::create(0, 0, 56, 56);
      grad->add_color_stop_rgba(0, r, g, b, 0.20);
      grad->add_color_stop_rgba(1, r, g, b, 0.08);
      cr->set_source(grad);
      cr->fill_preserve();
      cr->set_source_rgba(r, g, b, 0.24);
      cr->set_line_width(1);
      cr->stroke();
      return false;
    });
    add(area_);
    icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
    icon_.set_pixel_size(28);
    auto css = Gtk::CssProvider::create();
    // The same accent text is read by CSS here and by rgb() in the draw handler, so it has to be
    // in a form both accept.
    css->load_from_data("image { color: " + accent + "; }");
    icon_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    add_overlay(icon_);
  }

 private:
  std::string accent_;
  Gtk::DrawingArea area_;
  Gtk::Image icon_;
};

const char* styleClass(AppDialogActionStyle s) {
  switch (s) {
    case AppDialogActionStyle::cancel: return "cancel";
    case AppDialogActionStyle::destructive: return "destructive";
    case AppDialogActionStyle::text: return "text";
    default: return "primary";
  }
}

Gtk::Button* actionButton(const AppDialogAction& a) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_halign(Gtk::ALIGN_CENTER);
  if (!a.iconName.empty()) {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(a.iconName, Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(18);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
  }
  auto* label = Gtk::make_managed<Gtk::Label>(a.label);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  row->pack_start(*label, Gtk::PACK_SHRINK);
  button->add(*row);
  auto ctx = button->get_style_context();
  ctx->add_class("app-action");
  ctx->add_class(styleClass(a.style));
  button->set_hexpand(true);
  // An action without a callback is shown greyed out. A click does nothing beyond the callback,
  // which therefore has to close the dialog if it should end.
  if (a.callback)
    button->signal_clicked().connect(a.callback);
  else
    button->set_sensitive(false);
  return button;
}

}  // namespace

void AppDialog::followMessage(std::function<std::string()> read, std::chrono::milliseconds interval) {
  // The label exists when the spec's message was not blank, so a dialog that is to follow a text
  // needs a non-blank one from the start. Later a blank reading just hides the label, and the next
  // non-blank one shows it again.
  if (!message_) return;
  messageTimer_ = platform::Timer::periodic(interval, [this, read = std::move(read)] {
    const std::string text = read();
    hasMessage_ = !blank(text);
    message_->set_text(text);
    message_->set_visible(hasMessage_);
  });
}

// The 56 is the two 28 px side margins showAppDialog sets. A 360 px screen gives 304, 300 px is
// raised to 260, and 800 px is held at 420.
int AppDialog::cardWidthFor(int screenWidth) { return std::clamp(screenWidth - 56, 260, 420); }

AppDialog::AppDialog(AppDialogSpec spec) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  // An explicit accent wins over the destructive red. It colours the tile and the background; the
  // buttons take their look from their own style classes.
  accent_ = spec.accent ? *spec.accent : (spec.destructive ? "#E35D6A" : "#7C6FF0");
  get_style_context()->add_class("app-dialog-card");
  set_app_paintable(true);
  pack_start(*Gtk::make_managed<HeroIcon>(spec.iconName.empty() ? "dialog-question-symbolic" : spec.iconName, accent_),
             Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(spec.title);
  title->get_style_context()->add_class("app-dialog-title");
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_line_wrap(true);
  title->set_margin_top(16);
  if (spec.titleLeading || spec.titleTrailing) {
    auto* line = Gtk::make_managed<Gtk::Overlay>();
    line->set_size_request(-1, 36);
    line->set_margin_top(16);
    title->set_margin_top(0);
    // Both sides are kept free even when one widget is given, so the title stays centred in the
    // card.
    title->set_margin_start(42);
    title->set_margin_end(42);
    title->set_lines(2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    line->add(*title);
    if (spec.titleLeading) {
      spec.titleLeading->set_halign(Gtk::ALIGN_START);
      spec.titleLeading->set_valign(Gtk::ALIGN_CENTER);
      line->add_overlay(*spec.titleLeading);
    }
    if (spec.titleTrailing) {
      spec.titleTrailing->set_halign(Gtk::ALIGN_END);
      spec.titleTrailing->set_valign(Gtk::ALIGN_CENTER);
      line->add_overlay(*spec.titleTrailing);
    }
    pack_start(*line, Gtk::PACK_SHRINK);
  } else {
    pack_start(*title, Gtk::PACK_SHRINK);
  }
  if (!spec.message.empty() && !blank(spec.message)) {
    hasMessage_ = true;
    auto* m = message_ = Gtk::make_managed<Gtk::Label>(spec.message);
    m->get_style_context()->add_class("app-dialog-message");
    m->set_justify(Gtk::JUSTIFY_CENTER);
    m->set_line_wrap(true);
    m->set_margin_top(10);
    pack_start(*m, Gtk::PACK_SHRINK);
  }
  if (spec.content) {
    spec.content->set_margin_top(14);
    pack_start(*spec.content, Gtk::PACK_SHRINK);
  }
  actionCount_ = static_cast<int>(spec.actions.size());
  if (!spec.actions.empty()) {
    // One or two actions share a row in equal widths; from three on they are stacked.
    const bool row = spec.actions.size() <= 2;
    auto* box = Gtk::make_managed<Gtk::Box>(row ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                                            row ? 10 : 8);
    box->set_homogeneous(row);
    box->set_margin_top(20);
    for (const auto& a : spec.actions) box->pack_start(*actionButton(a), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*box, Gtk::PACK_SHRINK);
  }
}

bool AppDialog::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // A diagonal gradient from the surface through the accent at 14 % into pale lavender (on the
  // dark table: into the highest surface container).
  const double w = get_allocated_width(), h = get_allocated_height();
  double r, g, b, sr, sg, sb, er, eg, eb;
  rgb(accent_, r, g, b);
  const auto& colours = AppTheme::applied().colours();
  rgb(colours.surface, sr, sg, sb);
  if (colours.dark) {
    rgb(colours.surfaceHighest, er, eg, eb);
  } else {
    er = 0xF3 / 255.0, eg = 0xF0 / 255.0, eb = 0xFF / 255.0;
  }
  roundedRectPath(cr, 0, 0, w, h, 26);
  auto grad = Cairo::LinearGradient::create(0, 0, w, h);
  grad->add_color_stop_rgb(0, sr, sg, sb);
  // Each channel moves 14 % of the way from surface to accent: a surface red of 1.0 and an accent
  // red of 0.486 give 0.928.
  grad->add_color_stop_rgb(0.55, sr + 0.14 * (r - sr), sg + 0.14 * (g - sg), sb + 0.14 * (b - sb));
  grad->add_color_stop_rgb(1, er, eg, eb);
  cr->set_source(grad);
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

platform::Task<std::any> showAppDialog(Gtk::Widget* context, AppDialogSpec spec, bool barrierDismissible) {
  auto* card = Gtk::make_managed<AppDialog>(std::move(spec));
  auto* host = AppOverlayHost::of(context);
  // A widget that has no allocation yet reports a width of 1, so that case and a missing host both
  // count as 800, which gives the full 420. The width is worked out once here; a later resize of
  // the host does not change it.
  int screenWidth = host ? host->get_allocated_width() : 800;
  card->set_size_request(AppDialog::cardWidthFor(screenWidth > 1 ? screenWidth : 800), -1);
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  card->set_margin_start(28);
  card->set_margin_end(28);
  card->set_margin_top(24);
  card->set_margin_bottom(24);
  return ModalLayer::open(host, card, "app-barrier", barrierDismissible);
}

void closeAppDialog(std::any value) { ModalLayer::closeTop(std::move(value)); }

platform::Task<std::optional<bool>> showAppConfirmDialog(Gtk::Widget* context, const std::string& title,
                                                         const std::string& confirmLabel, const std::string& message,
                                                         std::optional<std::string> cancelLabel, bool destructive,
                                                         std::string iconName, std::optional<std::string> accent) {
  AppDialogSpec spec;
  spec.title = title;
  spec.message = message;
  spec.destructive = destructive;
  spec.accent = accent;
  spec.iconName = !iconName.empty() ? iconName : (destructive ? "dialog-warning-symbolic" : "dialog-question-symbolic");
  spec.actions.push_back({cancelLabel.value_or(AppLocalizations::of().commonCancel()),
                          [] { closeAppDialog(false); }, AppDialogActionStyle::cancel, {}});
  spec.actions.push_back({confirmLabel, [] { closeAppDialog(true); },
                          destructive ? AppDialogActionStyle::destructive : AppDialogActionStyle::primary, {}});
  std::any result = co_await showAppDialog(context, std::move(spec), true);
  // The pointer form of any_cast yields null instead of throwing when the value is empty or of
  // another type. Cancel therefore gives false, while a dismissal without a value gives nullopt,
  // and callers can tell them apart.
  if (auto* b = std::any_cast<bool>(&result)) co_return *b;
  co_return std::nullopt;
}

}  // namespace vantrel
