/*
 * Shows sticker grids and turns a click or a long press into one of the caller's pick actions.
 * rebuild() reads the packs, the recent stickers and the offline state, throws the old body away
 * and makes a new one; each listened provider leads back to it. A click picks at the default size;
 * a long press opens the size panel on the desktop or starts a drag on Ubuntu Touch, whose state
 * lives in resizing_, resizeStart_, resizeSize_ and resizeCancelled_. That drag runs start,
 * updates, then end or cancel, and its preview sits in an overlay host, not in the panel.
 */
#include "application/widgets/stickers/sticker_picker_panel.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gesturedrag.h>
#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <cmath>

#include "application/core/chat/emoji/picker_rules.h"
#include "application/core/chat/emoji/sticker_order.h"
#include "application/core/data/stats_providers.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/stickers/sticker_image_view.h"
#include "application/widgets/stickers/sticker_size_panel.h"

namespace vantrel {
namespace {

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }
constexpr int kCell = 84, kSpacing = 8;

// css must parse, since load_from_data() throws on bad CSS. The style context keeps its own
// reference to the provider.
void style(Gtk::Widget& w, const char* cls, const char* css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  w.get_style_context()->add_class(cls);
  w.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// Read both when a cell is built and when it is long-pressed: the drag gesture is added only where
// this is false.
bool stickerResizeUsesDesktopSlider() { return !isUbuntuTouchSession(); }

// The full-window preview of a touch resize: it takes no input.
class StickerResizeDragOverlay : public Gtk::DrawingArea {
 public:
  StickerResizeDragOverlay(std::shared_ptr<BubbleImageStore> store, StickerRef sticker, double size)
      : store_(std::move(store)), sticker_(std::move(sticker)), size_(size) {
    set_hexpand(true);
    set_vexpand(true);
    changed_ = store_->signalChanged().connect([this] { queue_draw(); });
  }
  ~StickerResizeDragOverlay() override { changed_.disconnect(); }
  void setSize(double size) {
    size_ = size;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->set_source_rgba(0, 0, 0, 0.55);
    cr->paint();
    // A 256 px box is centred and the texts sit 12 px outside it: at h = 800 it spans 272 to 528,
    // the title ends at 260 and the size label starts at 540.
    const double boxTop = (h - 256) / 2;
    auto title = create_pango_layout(pick("Resize sticker", "Matrica méretezése"));
    int tw = 0, th = 0;
    title->get_pixel_size(tw, th);
    cr->set_source_rgb(1, 1, 1);
    cr->move_to((w - tw) / 2, boxTop - th - 12);
    title->show_in_cairo_context(cr);
    // Asked for at the largest size whatever size_ is, so the request stays the same through the
    // drag and only the drawing scale changes.
    const BubbleImageRequest request{sticker_.url, static_cast<int>(kStickerMaxSize) * std::max(1, get_scale_factor()), 0, true};
    if (cairo_surface_t* s = store_->lookup(request)) {
      const double iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
      // A 512 x 256 picture at size 128 gets k = 0.25 and is drawn 128 x 64, 96 px below boxTop.
      const double k = std::min(size_ / iw, size_ / ih);
      cr->save();
      cr->translate((w - iw * k) / 2, boxTop + (256 - ih * k) / 2);
      cr->scale(k, k);
      cairo_set_source_surface(cr->cobj(), s, 0, 0);
      cr->paint();
      cr->restore();
    } else if (store_->failed(request)) {
      try {
        if (auto icon = Gtk::IconTheme::get_default()->load_icon("image-missing", 48, Gtk::ICON_LOOKUP_FORCE_SIZE)) {
          Gdk::Cairo::set_source_pixbuf(cr, icon, (w - 48) / 2, boxTop + 104);
          cr->paint();
        }
      } catch (const Glib::Error&) {
      }
    }
    auto label = create_pango_layout(stickerSizeLabel(size_));
    label->get_pixel_size(tw, th);
    cr->set_source_rgb(1, 1, 1);
    cr->move_to((w - tw) / 2, boxTop + 256 + 12);
    label->show_in_cairo_context(cr);
    return true;
  }

 private:
  std::shared_ptr<BubbleImageStore> store_;
  StickerRef sticker_;
  double size_;
  sigc::connection changed_;
};

StickerPickerPanel::StickerPickerPanel(platform::state::ProviderContainer& container, StickerPickerActions actions,
                                       bool fill)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      actions_(std::move(actions)),
      fill_(fill),
      store_(stickerImageStore()),
      scope_(container) {
  // The panel's own fill follows the theme: its headings take the theme's text colour, which on
  // the light fill would vanish in the dark theme.
  const auto& colours = AppTheme::applied().colours();
  const std::string panelCss =
      colours.dark ? ".sticker-picker-panel { background-color: " + colours.surfaceContainer +
                         "; border-top: 1px solid " + colours.divider + "; }"
                   : ".sticker-picker-panel { background-color: #f2f3f5; border-top: 1px solid #d9dce1; }";
  style(*this, "sticker-picker-panel",
        (panelCss + ".sticker-picker-heading { font-weight: 600; color: #5b6270; }"
                    ".sticker-picker-message { color: #8a909b; }"
                    ".sticker-picker-cell { padding: 0; border-radius: 10px; }")
            .c_str());
  if (fill) {
    set_vexpand(true);
  } else {
    set_size_request(-1, kHeight);
  }
  // If the history cannot be had, the panel works without it: a null history_ switches off the
  // recent section, its listener and the commit on destruction.
  try {
    history_ = &platform::state::notifierOf(container_, stickerHistoryProvider);
  } catch (const std::exception&) {
    history_ = nullptr;
  }
  root_.add(body_);
  if (actions_.pickWithEffect) {
    effect_.emplace();
    effect_->set_relief(Gtk::RELIEF_NONE);
    effect_->set_halign(Gtk::ALIGN_END);
    effect_->set_valign(Gtk::ALIGN_START);
    effect_->set_margin_top(4);
    effect_->set_margin_end(8);
    effect_->set_tooltip_text(pick("Bubble effect", "Buborék effekt"));
    style(*effect_, "sticker-effect-toggle", ".sticker-effect-toggle { border-radius: 999px; min-width: 28px; min-height: 28px; }");
    effect_->signal_clicked().connect([this] {
      effectOn_ = !effectOn_;
      refreshEffectToggle();
    });
    refreshEffectToggle();
    root_.add_overlay(*effect_);
  }
  pack_start(root_, Gtk::PACK_EXPAND_WIDGET);
  scope_.listen(stickerPacksProvider, [this](const auto*, const auto&) { rebuild(); });
  scope_.listen(isOfflineProvider, [this](const bool*, const bool&) { rebuild(); });
  if (history_) scope_.listen(stickerHistoryProvider, [this](const auto*, const auto&) { rebuild(); });
  // A new column count resizes the grids and so allocates again; applyColumns() ends that loop by
  // returning when the count is unchanged.
  signal_size_allocate().connect([this](Gtk::Allocation&) { applyColumns(); });
  rebuild();
  show_all();
}

// The preview belongs to an overlay host's tree and must leave it first. The body child was made
// with plain new, so it is deleted by hand. The history commit waits for an idle turn and captures
// only the notifier and its lifetime, since the panel is gone by then; an expired lifetime skips
// it.
StickerPickerPanel::~StickerPickerPanel() {
  removeResizeOverlay();
  delete bodyChild_;
  if (history_) {
    Glib::signal_idle().connect_once([h = history_, alive = history_->lifetime()] {
      if (!alive.expired()) h->commitPending();
    });
  }
}

void StickerPickerPanel::refreshEffectToggle() {
  if (!effect_) return;
  if (!effect_->get_image()) {
    effectIcon_.set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_BUTTON);
    effect_->set_image(effectIcon_);
  }
  auto ctx = effect_->get_style_context();
  if (effectOn_) {
    ctx->add_class("suggested-action");
  } else {
    ctx->remove_class("suggested-action");
  }
  effectIcon_.set_opacity(effectOn_ ? 1.0 : 0.5);
}

// Replaces the whole body. With a value in hand, loading or an error does not hide it: the first
// two branches need hasValue() to be false. While loading, an offline panel shows the recent
// stickers with the no-cache text, an online one a loader, and an online fill_ panel nothing. A
// loaded but empty list still shows the recent stickers.
void StickerPickerPanel::rebuild() {
  // The grids go with the old body child.
  if (bodyChild_) {
    body_.remove(*bodyChild_);
    delete bodyChild_;
    // One branch below builds no body, so a stale pointer here would be deleted again next time.
    bodyChild_ = nullptr;
  }
  headings_.clear();
  // cells_ and grids_ hold plain pointers to widgets deleted with the old body.
  cells_.clear();
  grids_.clear();
  presses_.clear();
  message_.clear();
  // Forces applyColumns() to set the count on the new grids, which start with the FlowBox
  // defaults.
  columns_ = 0;
  const bool offline = container_.read(isOfflineProvider);
  std::vector<StickerRef> recent;
  if (history_) recent = container_.read(stickerHistoryProvider).items;
  const auto& packs = container_.read(stickerPacksProvider);
  const std::string noCache = pick("No stickers cached on this device", "Nincs matrica gyorsítótárazva ezen az eszközön");
  if (packs.isLoading() && !packs.hasValue()) {
    if (offline) {
      buildScroll({}, recent, noCache);
    } else if (!fill_) {
      auto* loader = new AppLoader(22);
      loader->set_halign(Gtk::ALIGN_CENTER);
      loader->set_valign(Gtk::ALIGN_CENTER);
      bodyChild_ = loader;
      body_.pack_start(*loader, Gtk::PACK_EXPAND_WIDGET);
    }
  } else if (packs.hasError() && !packs.hasValue()) {
    showEmpty(pick("Could not load stickers", "Nem sikerült betölteni a matricákat"));
  } else if (const auto* list = packs.valueOrNull(); !list || list->empty()) {
    buildScroll({}, recent, offline ? noCache : pick("No sticker packs yet", "Még nincs matrica csomag"));
  } else {
    std::vector<StickerRef> all;
    for (const auto& p : *list)
      for (const auto& s : p.stickers) all.push_back(s);
    // The packs are merged into one sorted list. No message is passed, so packs without stickers
    // give a heading and no grid.
    buildScroll(sortStickers(all), recent, std::nullopt);
  }
  if (bodyChild_) bodyChild_->show_all();
  applyColumns();
}

// Expects body_ to be empty; the label is kept in bodyChild_ for rebuild() to delete, and its text
// in message_.
void StickerPickerPanel::showEmpty(const std::string& message) {
  auto* label = new Gtk::Label(message);
  label->set_margin_start(24);
  label->set_margin_end(24);
  label->set_margin_top(24);
  label->set_margin_bottom(24);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  style(*label, "sticker-picker-message", "");
  message_ = message;
  bodyChild_ = label;
  body_.pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
}

// emptyAllMessage speaks for an empty `all`: alone in the body when `recent` is empty too,
// otherwise under the second heading below the recent grid.
void StickerPickerPanel::buildScroll(const std::vector<StickerRef>& all, const std::vector<StickerRef>& recent,
                                     const std::optional<std::string>& emptyAllMessage) {
  if (recent.empty() && all.empty() && emptyAllMessage) {
    showEmpty(*emptyAllMessage);
    return;
  }
  auto* scroll = new Gtk::ScrolledWindow();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(12);
  column->set_margin_end(12);
  column->set_margin_bottom(12);
  scroll->add(*column);
  bodyChild_ = scroll;
  body_.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  const auto heading = [&](const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_margin_top(10);
    label->set_margin_bottom(6);
    style(*label, "sticker-picker-heading", "");
    column->pack_start(*label, Gtk::PACK_SHRINK);
    headings_.push_back(text);
  };
  const auto grid = [&](const std::string& section, const std::vector<StickerRef>& stickers) {
    if (stickers.empty()) return;
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_homogeneous(true);
    flow->set_row_spacing(kSpacing);
    flow->set_column_spacing(kSpacing);
    flow->set_halign(Gtk::ALIGN_START);
    for (const auto& s : stickers) {
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_relief(Gtk::RELIEF_NONE);
      style(*button, "sticker-picker-cell", "");
      button->set_tooltip_text(s.label.value_or(s.file));
      button->add(*Gtk::make_managed<StickerImageView>(store_, s, kCell));
      auto longPressed = std::make_shared<bool>(false);
      button->signal_clicked().connect([this, s, longPressed] {
        // The release that ends a long press is not a click.
        if (std::exchange(*longPressed, false)) return;
        pickSticker(s);
      });
      auto press = Gtk::GestureLongPress::create(*button);
      press->set_propagation_phase(Gtk::PHASE_CAPTURE);
      press->signal_pressed().connect([this, s, longPressed, button](double x, double y) {
        *longPressed = true;
        if (stickerResizeUsesDesktopSlider()) {
          tasks_.spawn(resizeStickerDesktop(s));
          return;
        }
        int wx = 0, wy = 0;
        button->translate_coordinates(*button->get_toplevel(), static_cast<int>(x), static_cast<int>(y), wx, wy);
        onMobileResizeStart(s, wx, wy);
      });
      press->signal_cancelled().connect([this] {
        if (resizing_) onMobileResizeCancel();
      });
      // A GTK 3 widget does not keep its gestures alive, so dropping this reference would end the
      // long press.
      presses_.push_back(press);
      if (!stickerResizeUsesDesktopSlider()) {
        auto drag = Gtk::GestureDrag::create(*button);
        drag->signal_drag_update().connect([this, drag](double dx, double dy) {
          // resizeStart_ is set by the long press, so an earlier drag does nothing. The offset is
          // added to the start here and subtracted again in onMobileResizeUpdate(): start 300 and
          // dx 20 pass 320 and yield 20.
          if (resizeStart_) onMobileResizeUpdate(resizeStart_->first + dx, resizeStart_->second + dy);
        });
        drag->signal_drag_end().connect([this](double, double) {
          if (resizing_) onMobileResizeEnd();
        });
        button->set_data("vantrel-sticker-drag", new Glib::RefPtr<Gtk::GestureDrag>(drag),
                         [](void* p) { delete static_cast<Glib::RefPtr<Gtk::GestureDrag>*>(p); });
      }
      flow->add(*button);
      cells_[section].emplace_back(s.file, button);
    }
    column->pack_start(*flow, Gtk::PACK_SHRINK);
    grids_.push_back(flow);
  };
  if (!recent.empty()) {
    heading(pick("Recently used", "Nemrég használt"));
    grid("recent", recent);
  }
  heading(pick("All stickers", "Összes matrica"));
  if (all.empty() && emptyAllMessage) {
    auto* label = Gtk::make_managed<Gtk::Label>(*emptyAllMessage);
    label->set_margin_top(16);
    style(*label, "sticker-picker-message", "");
    column->pack_start(*label, Gtk::PACK_SHRINK);
    message_ = *emptyAllMessage;
  } else {
    grid("all", all);
  }
}

// Counts columns from the toplevel's width when the panel is in one, else from its own. Equal
// minimum and maximum make the count exact.
void StickerPickerPanel::applyColumns() {
  auto* top = get_toplevel();
  const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : get_allocated_width();
  const int cols = stickerGridColumnCount(width);
  if (cols == columns_) return;
  columns_ = cols;
  for (auto* g : grids_) {
    g->set_min_children_per_line(static_cast<guint>(cols));
    g->set_max_children_per_line(static_cast<guint>(cols));
  }
}

void StickerPickerPanel::pickSticker(const StickerRef& sticker) {
  const StickerRef picked = stickerAtSize(sticker, kStickerDefaultSize);
  if (effectOn_ && actions_.pickWithEffect) {
    // One pick uses the effect up: the toggle is already off when the callback runs, and the next
    // pick goes to the plain action.
    effectOn_ = false;
    refreshEffectToggle();
    actions_.pickWithEffect(picked);
    return;
  }
  if (actions_.pick) actions_.pick(picked);
}

// The sticker is taken by value, so it lives in the coroutine while the size panel is open; a
// reference into the cell's handler could dangle after a rebuild(). An empty result picks nothing.
platform::Task<void> StickerPickerPanel::resizeStickerDesktop(StickerRef sticker) {
  auto sheet = showStickerSizePanel(this, StickerSizePanelMode::send, std::move(sticker));
  auto resized = co_await std::move(sheet);
  if (resized && actions_.pick) actions_.pick(*resized);
}

// Ends any earlier resize, then sets a fresh state. The root host is tried first, then the panel's
// own; with neither, the preview is not shown but the drag still counts and the end still picks.
void StickerPickerPanel::onMobileResizeStart(const StickerRef& sticker, double x, double y) {
  removeResizeOverlay();
  resizing_ = sticker;
  resizeStart_ = std::make_pair(x, y);
  resizeSize_ = kStickerDefaultSize;
  resizeCancelled_ = false;
  overlay_ = std::make_unique<StickerResizeDragOverlay>(store_, sticker, resizeSize_);
  AppOverlayHost* host = AppOverlayHost::root();
  if (!host) host = AppOverlayHost::of(this);
  if (host) {
    host->addLayer(*overlay_);
    host->set_overlay_pass_through(*overlay_, true);
    overlay_->show();
  }
}

void StickerPickerPanel::onMobileResizeUpdate(double x, double y) {
  if (resizeCancelled_ || !resizeStart_) return;
  const double dx = x - resizeStart_->first, dy = y - resizeStart_->second;
  if (stickerResizeCancelledByDy(dy)) {
    // Cancelling lasts until the drag ends: moving back does not resume it. resizing_ stays set so
    // that the release still reaches onMobileResizeEnd(), which then picks nothing.
    resizeCancelled_ = true;
    dismissResizeOverlayKeepSession();
    return;
  }
  if (!overlay_) return;
  const double size = stickerSizeFromDragDx(dx);
  // Compared with the last applied size, so small steps add up: from 120, 120.3 is ignored and
  // 120.6 is applied.
  if (std::abs(size - resizeSize_) >= 0.5) {
    resizeSize_ = size;
    overlay_->setSize(size);
  }
}

// Copies the state first, because removeResizeOverlay() clears it; the preview is gone before the
// action runs.
void StickerPickerPanel::onMobileResizeEnd() {
  const auto sticker = resizing_;
  const double size = resizeSize_;
  const bool cancelled = resizeCancelled_;
  removeResizeOverlay();
  if (!cancelled && sticker && actions_.pick) actions_.pick(stickerAtSize(*sticker, size));
}

void StickerPickerPanel::onMobileResizeCancel() { removeResizeOverlay(); }

void StickerPickerPanel::dismissResizeOverlayKeepSession() {
  if (!overlay_) return;
  // The host is found through the widget's parent, so a preview that was never added is just
  // destroyed.
  if (auto* host = dynamic_cast<AppOverlayHost*>(overlay_->get_parent())) host->removeLayer(*overlay_);
  overlay_.reset();
}

// Ends the resize and may be called when none is running. resizeSize_ keeps its value until the
// next start sets it.
void StickerPickerPanel::removeResizeOverlay() {
  dismissResizeOverlayKeepSession();
  resizing_.reset();
  resizeStart_.reset();
  resizeCancelled_ = false;
}

std::vector<std::string> StickerPickerPanel::headings() const { return headings_; }
std::string StickerPickerPanel::message() const { return message_; }

std::vector<std::string> StickerPickerPanel::files(const std::string& section) const {
  std::vector<std::string> out;
  if (const auto it = cells_.find(section); it != cells_.end())
    for (const auto& [file, button] : it->second) out.push_back(file);
  return out;
}

// The button belongs to the grid, so the pointer holds until the next rebuild(); null when nothing
// matches.
Gtk::Button* StickerPickerPanel::cell(const std::string& section, const std::string& file) const {
  if (const auto it = cells_.find(section); it != cells_.end())
    for (const auto& [f, button] : it->second)
      if (f == file) return button;
  return nullptr;
}

}  // namespace vantrel
