/*
 * Lets the user choose a sticker's size in a bottom sheet and hands the resized sticker back to
 * the awaiting caller. showStickerSizePanel puts a panel in a sheet and waits for its result, a
 * std::any that holds a StickerRef when the main button closed the sheet. Inside the panel, slider
 * moves and direct calls both go through setSize, which clamps the value, updates the pill and
 * starts the preview animation. size_ is the chosen size, while shownSide_ is what the preview
 * shows at the moment and lags behind it during an animation.
 */
#include "application/widgets/stickers/sticker_size_panel.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include <any>
#include <cmath>
#include <functional>

#include "application/core/chat/emoji/picker_rules.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/stickers/sticker_image_view.h"

namespace vantrel {
namespace {

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }
// Not an owner. The newest panel registers itself at the end of its constructor.
StickerSizePanel* shownPanel = nullptr;
// In microseconds, the unit of the frame clock's time.
constexpr double kAnimationUs = 140'000;

// A provider added to a widget's own context styles that widget but not its children, so each rule
// must name the class added here.
void style(Gtk::Widget& w, const char* cls, const char* css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  w.get_style_context()->add_class(cls);
  w.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

StickerSizePanel::StickerSizePanel(StickerRef sticker, std::optional<double> initialSize, StickerSizePanelMode mode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      sticker_(std::move(sticker)),
      store_(stickerImageStore()),
      slider_(Gtk::ORIENTATION_HORIZONTAL) {
  // A null pointer stands for an absent size. The result is not clamped here; the setSize call at
  // the end of the constructor does that.
  const double* initial = initialSize ? &*initialSize : nullptr;
  const double* own = sticker_.size ? &*sticker_.size : nullptr;
  size_ = stickerSizePanelStart(initial, own);
  shownSide_ = size_;
  set_margin_start(20);
  set_margin_end(20);
  set_margin_top(8);
  set_margin_bottom(16);

  title_.set_text(pick("Resize sticker", "Matrica méretezése"));
  title_.set_xalign(0);
  style(title_, "sticker-size-title", ".sticker-size-title { font-weight: 700; font-size: 17px; }");
  pack_start(title_, Gtk::PACK_SHRINK);

  image_ = Gtk::make_managed<StickerImageView>(store_, sticker_, static_cast<int>(kStickerMaxSize), 48);
  image_->setSide(size_);
  image_->setBackdrop(true);
  preview_.add(*image_);
  preview_.set_size_request(-1, 276);
  style(preview_, "sticker-size-preview",
        ".sticker-size-preview { border-radius: 16px; background-image: linear-gradient(160deg, #eef3ff, #f7f0ff); }");
  pill_.set_halign(Gtk::ALIGN_END);
  pill_.set_valign(Gtk::ALIGN_START);
  pill_.set_margin_top(10);
  pill_.set_margin_end(10);
  style(pill_, "sticker-size-pill",
        ".sticker-size-pill { background-color: rgba(40,44,60,0.75); color: white; border-radius: 10px; padding: 2px 8px; }");
  preview_.add_overlay(pill_);
  pack_start(preview_, Gtk::PACK_SHRINK);

  slider_.set_range(kStickerMinSize, kStickerMaxSize);
  slider_.set_draw_value(false);
  slider_.set_value(size_);
  // Connected after the range and the starting value are set, so those two changes do not run
  // setSize on a half-built panel.
  slider_.signal_value_changed().connect([this] { setSize(slider_.get_value()); });
  auto* small = Gtk::make_managed<Gtk::Image>();
  small->set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_SMALL_TOOLBAR);
  auto* large = Gtk::make_managed<Gtk::Image>();
  large->set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  sliderRow_.pack_start(*small, Gtk::PACK_SHRINK);
  sliderRow_.pack_start(slider_, Gtk::PACK_EXPAND_WIDGET);
  sliderRow_.pack_start(*large, Gtk::PACK_SHRINK);
  pack_start(sliderRow_, Gtk::PACK_SHRINK);

  cancel_.set_label(pick("Cancel", "Mégse"));
  cancel_.signal_clicked().connect([] { closeAppBottomSheet(); });
  // The mode changes only the button's text and icon; both modes return the same kind of result.
  const bool send = mode == StickerSizePanelMode::send;
  main_.set_label(send ? pick("Send", "Küldés") : pick("Apply", "Alkalmaz"));
  main_.set_image_from_icon_name(send ? "document-send-symbolic" : "object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
  main_.set_always_show_image(true);
  main_.get_style_context()->add_class("suggested-action");
  main_.signal_clicked().connect([this] {
    // Built from the size at the moment of the click. The std::any must hold exactly a StickerRef,
    // because showStickerSizePanel casts to that type.
    StickerRef out = stickerAtSize(sticker_, size_);
    closeAppBottomSheet(std::any(std::move(out)));
  });
  buttons_.set_homogeneous(true);
  buttons_.pack_start(cancel_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.pack_start(main_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(buttons_, Gtk::PACK_SHRINK);
  // Fills the pill. The panel is not mapped yet, so the preview takes its size at once.
  setSize(size_);
  shownPanel = this;
}

StickerSizePanel::~StickerSizePanel() {
  // The tick callback holds a raw `this`, so it must not outlive the panel.
  removeTickCallback(*this, tick_);
  // A newer panel may have registered meanwhile, and its pointer must stay.
  if (shownPanel == this) shownPanel = nullptr;
}

StickerSizePanel* StickerSizePanel::shown() { return shownPanel; }

bool StickerSizePanel::imageLoaded() const { return image_->loaded(); }

// Moving the slider calls this method again through its signal. With the slider at 150,
// setSize(300) clamps to 240 and moves the slider; the nested call finds the slider already there
// and does not move it again, which ends the recursion.
void StickerSizePanel::setSize(double size) {
  size_ = std::clamp(size, kStickerMinSize, kStickerMaxSize);
  pill_.set_text(stickerSizeLabel(size_));
  if (std::abs(slider_.get_value() - size_) > 1e-9) slider_.set_value(size_);
  animateTo(size_);
}

// Replaces a running animation and starts from the side now shown, so a new target during a drag
// causes no jump. An unmapped panel has no visible frames to animate and is set directly.
void StickerSizePanel::animateTo(double side) {
  removeTickCallback(*this, tick_);
  if (!get_mapped()) {
    shownSide_ = side;
    image_->setSide(side);
    return;
  }
  const double from = shownSide_;
  // -1 means no frame seen yet. Time counts from the first frame, so a late start does not skip
  // part of the movement.
  auto start = std::make_shared<gint64>(-1);
  tick_ = add_tick_callback([this, from, side, start](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (*start < 0) *start = now;
    const double t = std::min(1.0, static_cast<double>(now - *start) / kAnimationUs);
    // Halfway through, t = 0.5 gives 0.875, so a move from 100 to 200 already shows 187.5.
    const double eased = 1 - (1 - t) * (1 - t) * (1 - t);  // ease-out
    shownSide_ = from + (side - from) * eased;
    image_->setSide(shownSide_);
    if (t >= 1.0) {
      // Returning false removes the callback, so its id must not be used again.
      tick_ = 0;
      return false;
    }
    return true;
  });
}

platform::Task<std::optional<StickerRef>> showStickerSizePanel(Gtk::Widget* context, StickerSizePanelMode mode,
                                                               StickerRef sticker, std::optional<double> initialSize) {
  const std::function<Gtk::Widget*()> builder = [sticker, initialSize, mode]() -> Gtk::Widget* {
    auto* panel = Gtk::make_managed<StickerSizePanel>(sticker, initialSize, mode);
    panel->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(
        *panel, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker, .showHandle = true});
  };
  auto sheet = showAppBottomSheet(context, builder, AppBottomSheetStyle::picker);
  std::any result = co_await std::move(sheet);
  // The pointer form of any_cast gives null instead of throwing when the sheet closed without a
  // sticker.
  if (auto* s = std::any_cast<StickerRef>(&result)) co_return *s;
  co_return std::nullopt;
}

}  // namespace vantrel
