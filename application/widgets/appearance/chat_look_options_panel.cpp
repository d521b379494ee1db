#include "application/widgets/appearance/chat_look_options_panel.h"

#include <cmath>

#include "application/core/appearance/appearance_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensurePanelStyles() {
  installStyleSheetOnce(R"css(
    .chat-look-panel { border-radius: 18px; padding: 14px; background-image: linear-gradient(135deg, rgba(124,111,240,0.10), rgba(92,203,180,0.10)); }
    .chat-look-title { font-weight: 700; font-size: 15px; }
    .chat-look-card { border-radius: 14px; padding: 10px 12px; background-color: rgba(255,255,255,0.82); border: 1px solid rgba(0,0,0,0.06); }
    .chat-look-card-title { font-weight: 600; font-size: 15px; color: #1A1430; }
    .chat-look-card-subtitle { font-size: 11px; color: #6B6390; }
    .chat-look-label { font-size: 12px; color: #6B6390; }
    button.chat-look-chip { border-radius: 12px; }
    button.chat-look-chip.selected { color: #7C6FF0; font-weight: bold; background-color: rgba(124,111,240,0.14); border-color: #7C6FF0; }
  )css");
}

void rounded(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

Gtk::Box* optionCard(const std::string& title, const std::string& subtitle, Gtk::Widget& trailing) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->get_style_context()->add_class("chat-look-card");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* t = Gtk::make_managed<Gtk::Label>(title);
  t->set_xalign(0);
  t->get_style_context()->add_class("chat-look-card-title");
  auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
  s->set_xalign(0);
  s->set_line_wrap(true);
  s->get_style_context()->add_class("chat-look-card-subtitle");
  texts->pack_start(*t, Gtk::PACK_SHRINK);
  texts->pack_start(*s, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  trailing.set_valign(Gtk::ALIGN_CENTER);
  row->pack_end(trailing, Gtk::PACK_SHRINK);
  card->pack_start(*row, Gtk::PACK_SHRINK);
  return card;
}

}  // namespace

ChatLookOptionsPanel::ChatLookOptionsPanel(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), scope_(container), hungarian_(AppLocalizations::of().isHungarian()) {
  ensurePanelStyles();
  set_name("ChatLookOptionsPanel");
  get_style_context()->add_class("chat-look-panel");
  auto t = [this](const char* en, const char* hu) { return std::string(hungarian_ ? hu : en); };
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* title = Gtk::make_managed<Gtk::Label>(t("Chat look", "Csevegés megjelenés"));
  title->get_style_context()->add_class("chat-look-title");
  title->set_xalign(0);
  head->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  // Two bubbles as they will look.
  preview_.set_size_request(52, 36);
  preview_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto side = scope_.read(bubbleOutlineSettingsProvider).borderSide();
    auto bubble = [&](double x, double y, double w, double h, double r, double g, double b) {
      rounded(cr, x, y, w, h, 8);
      cr->set_source_rgb(r, g, b);
      cr->fill_preserve();
      if (side) {
        const Argb c = side->colour;
        cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1);
        cr->set_line_width(side->width);
        cr->stroke();
      } else {
        cr->begin_new_path();
      }
    };
    bubble(2, 36 - 16, 22, 14, 0xE8 / 255.0, 0xE6 / 255.0, 0xF2 / 255.0);
    bubble(52 - 28, 2, 26, 16, 0x2C / 255.0, 0x6B / 255.0, 0xED / 255.0);
    return true;
  });
  head->pack_end(preview_, Gtk::PACK_SHRINK);
  pack_start(*head, Gtk::PACK_SHRINK);

  pack_start(*optionCard(t("Start below header", "Fejléc alatt kezdődik"),
                         t("Wallpaper top edge sits under the chat header instead of going behind it",
                           "A háttér teteje a csevegés fejlécének aljánál van, nem mögötte"),
                         belowHeader_),
             Gtk::PACK_SHRINK);
  auto* outlineCard = optionCard(t("Bubble outline", "Buborékkeret"),
                                 t("Thin border so bubbles don\u2019t blend into the wallpaper",
                                   "Vékony szegély, hogy a buborékok ne olvadjanak a háttérbe"),
                                 outline_);
  auto* thickness = Gtk::make_managed<Gtk::Label>(t("Thickness", "Vastagság"));
  thickness->set_xalign(0);
  thickness->get_style_context()->add_class("chat-look-label");
  controls_.pack_start(*thickness, Gtk::PACK_SHRINK);
  auto* widths = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  widths->set_homogeneous(true);
  thin_.set_label(t("0.5 px", "0,5 px"));
  thick_.set_label("1 px");
  for (auto* b : {&thin_, &thick_}) {
    b->get_style_context()->add_class("chat-look-chip");
    widths->pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  }
  controls_.pack_start(*widths, Gtk::PACK_SHRINK);
  auto* colour = Gtk::make_managed<Gtk::Label>(t("Color", "Szín"));
  colour->set_xalign(0);
  colour->get_style_context()->add_class("chat-look-label");
  controls_.pack_start(*colour, Gtk::PACK_SHRINK);
  auto* swatchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  swatchRow->set_homogeneous(true);
  const char* names[3][2] = {{"White", "Fehér"}, {"Gray", "Szürke"}, {"Black", "Fekete"}};
  for (int i = 0; i < 3; ++i) {
    swatches_[i].set_label(t(names[i][0], names[i][1]));
    swatches_[i].get_style_context()->add_class("chat-look-chip");
    swatchRow->pack_start(swatches_[i], Gtk::PACK_EXPAND_WIDGET);
    swatches_[i].signal_clicked().connect([this, i] {
      tasks_.spawn(platform::state::notifierOf(scope_.container(), bubbleOutlineSettingsProvider)
                       .setColor(static_cast<BubbleOutlineColor>(i)));
    });
  }
  controls_.pack_start(*swatchRow, Gtk::PACK_SHRINK);
  outlineCard->pack_start(controls_, Gtk::PACK_SHRINK);
  pack_start(*outlineCard, Gtk::PACK_SHRINK);
  show_all();
  controls_.set_no_show_all(true);

  belowHeader_.property_active().signal_changed().connect([this] {
    if (syncing_) return;
    tasks_.spawn(platform::state::notifierOf(scope_.container(), wallpaperFitModeProvider)
                     .setMode(belowHeader_.get_active() ? WallpaperFitMode::belowHeader : WallpaperFitMode::edgeToEdge));
  });
  outline_.property_active().signal_changed().connect([this] {
    if (syncing_) return;
    tasks_.spawn(platform::state::notifierOf(scope_.container(), bubbleOutlineSettingsProvider).setEnabled(outline_.get_active()));
  });
  thin_.signal_clicked().connect(
      [this] { tasks_.spawn(platform::state::notifierOf(scope_.container(), bubbleOutlineSettingsProvider).setWidth(0.5)); });
  thick_.signal_clicked().connect(
      [this] { tasks_.spawn(platform::state::notifierOf(scope_.container(), bubbleOutlineSettingsProvider).setWidth(1.0)); });
  scope_.listen(wallpaperFitModeProvider, [this](const auto*, const auto&) { sync(); });
  scope_.listen(bubbleOutlineSettingsProvider, [this](const auto*, const auto&) { sync(); });
  sync();
}

void ChatLookOptionsPanel::sync() {
  syncing_ = true;
  belowHeader_.set_active(scope_.read(wallpaperFitModeProvider) == WallpaperFitMode::belowHeader);
  const auto& o = scope_.read(bubbleOutlineSettingsProvider);
  outline_.set_active(o.enabled);
  controls_.set_visible(o.enabled);
  auto mark = [](Gtk::Button& b, bool on) {
    if (on)
      b.get_style_context()->add_class("selected");
    else
      b.get_style_context()->remove_class("selected");
  };
  mark(thin_, o.width <= 0.75);
  mark(thick_, o.width > 0.75);
  for (int i = 0; i < 3; ++i) mark(swatches_[i], static_cast<int>(o.color) == i);
  syncing_ = false;
  preview_.queue_draw();
}

}  // namespace vantrel
