/*
 * Lets the user draw strokes over a picture and hands the list back when the page is popped. The
 * area turns gesture points into image fractions, collects them in a stroke in progress and
 * appends it to its public list when the drag ends. The screen reads and edits that same list,
 * colour and brush directly, then calls sync to refresh undo and the buttons. Picture and strokes
 * arrive as JSON in the page argument, and the strokes leave as a typed value in the pop result.
 */
#include "application/screens/capture/editors/image_draw_editor.h"

#include <gdkmm/general.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/core/shell/app_navigation.h"
#include "application/widgets/capture_editors/editor_picture_stage.h"
#include "application/widgets/capture_editors/talvo_media_editor_widgets.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

// A negative alpha means the colour's own top byte is used; any other value replaces it.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double alpha = -1) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                      alpha >= 0 ? alpha : ((c >> 24) & 0xFF) / 255.0);
}

// Relative luminance from 0 for black to 1 for white. Each channel is made linear before
// weighting, because sRGB values are not proportional to light.
double luminance(std::uint32_t c) {
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(((c >> 16) & 0xFF) / 255.0) + 0.7152 * lin(((c >> 8) & 0xFF) / 255.0) +
         0.0722 * lin((c & 0xFF) / 255.0);
}

// A tap target drawn by `paint`, calling `onTap` on release.
class TapCircle : public Gtk::DrawingArea {
 public:
  TapCircle(int side, std::function<void(const Cairo::RefPtr<Cairo::Context>&, double)> paint, std::function<void()> onTap)
      : paint_(std::move(paint)), onTap_(std::move(onTap)) {
    set_size_request(side, side);
    // A drawing area gets no button events unless they are asked for. The press mask is needed as
    // well, since the press is what brings the matching release here.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    paint_(cr, std::min(get_allocated_width(), get_allocated_height()));
    return true;
  }
  bool on_button_release_event(GdkEventButton*) override {
    if (onTap_) onTap_();
    return true;
  }

 private:
  std::function<void(const Cairo::RefPtr<Cairo::Context>&, double)> paint_;
  std::function<void()> onTap_;
};

}  // namespace

ImageDrawArea::ImageDrawArea() {
  set_hexpand(true);
  set_vexpand(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  gesture_ = Gtk::GestureDrag::create(*this);
  gesture_->signal_drag_begin().connect([this](double x, double y) {
    startX_ = x;
    startY_ = y;
    panStart({x, y});
  });
  // The update carries the offset from the start, so adding the start gives the absolute point
  // that panUpdate expects. A start at 100 with an offset of 20 means 120.
  gesture_->signal_drag_update().connect([this](double dx, double dy) { panUpdate({startX_ + dx, startY_ + dy}); });
  gesture_->signal_drag_end().connect([this](double, double) { panEnd(); });
}

void ImageDrawArea::setImage(PixbufPtr shown, int width, int height) {
  shown_ = std::move(shown);
  width_ = width;
  height_ = height;
  queue_draw();
}

// Uses the whole allocation with no margin, as there are no handles to keep room for.
std::optional<MediaImageLayout> ImageDrawArea::layout() const {
  if (!hasImage()) return std::nullopt;
  return MediaImageLayout::fit(width_, height_, get_allocated_width(), get_allocated_height());
}

// Gives none without a picture, or when normalizeTouch finds no point for the touch. The stroke in
// progress receives that none as it is.
std::optional<MediaPoint> ImageDrawArea::map(MediaPoint p) const {
  const auto l = layout();
  return l ? l->normalizeTouch(p) : std::nullopt;
}

void ImageDrawArea::panStart(MediaPoint p) {
  if (!hasImage()) return;
  current_.start(map(p));
  queue_draw();
}

void ImageDrawArea::panUpdate(MediaPoint p) {
  current_.extend(map(p));
  queue_draw();
}

// The brush is stored relative to the picture's shown width, so a stroke keeps its proportion at
// other sizes. Colour and brush are read now, at the end of the drag. The callback runs even when
// end yields no stroke.
void ImageDrawArea::panEnd() {
  const auto l = layout();
  if (auto stroke = current_.end(colour, normalizedBrushWidth(brush, l ? l->imageRect.width : 0)))
    strokes.push_back(std::move(*stroke));
  queue_draw();
  if (changed) changed();
}

bool ImageDrawArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto l = layout();
  if (!l) return true;
  const MediaRect& r = l->imageRect;
  paintEditorPicture(cr, shown_.get(), r);
  // The unfinished stroke is painted with the current colour and brush, by the same width rule
  // panEnd uses, so it does not change look when it is finished.
  paintStrokes(cr, strokes, current_.points, colour, normalizedBrushWidth(brush, r.width), r);
  return true;
}

ImageDrawEditorScreen::ImageDrawEditorScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installMediaEditorStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("media-editor-page");
  // An argument that does not parse becomes JSON null, and the object checks below then give an
  // empty path and no given strokes.
  const auto arg = platform::json::tryParse(page.arg).value_or(nullptr);
  const std::string path = arg.is_object() ? arg.value("path", std::string()) : std::string();
  // The editor works on its own copy; the last given stroke's colour is preselected.
  area_.strokes = strokesFromJson(arg.is_object() ? arg.value("strokes", nlohmann::json::array()) : nlohmann::json());
  // A given colour outside the palette is still used for drawing; it simply leaves no swatch
  // marked as selected.
  if (!area_.strokes.empty()) area_.colour = area_.strokes.back().colour;
  area_.changed = [this] { sync(); };

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  bar->set_margin_start(12);
  bar->set_margin_top(12);
  bar->set_margin_bottom(8);
  undo_ = Gtk::make_managed<TalvoRoundMediaButton>("edit-undo-symbolic", [this] { undo(); });
  bar->pack_start(*undo_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  stage_ = Gtk::make_managed<EditorPictureStage>(area_);
  pack_start(*stage_, Gtk::PACK_EXPAND_WIDGET);

  auto* sizes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  sizes->set_halign(Gtk::ALIGN_CENTER);
  for (double size : kBrushSizes) {
    // The painter reads the area's brush and colour each time it draws, so a redraw is enough to
    // show a new choice. The size is captured by value because the loop variable ends with each
    // pass.
    auto* b = Gtk::make_managed<TapCircle>(
        40,
        [this, size](const Cairo::RefPtr<Cairo::Context>& cr, double side) {
          const bool selected = area_.brush == size;
          const double c = side / 2;
          cr->arc(c, c, 18, 0, 2 * M_PI);
          cr->set_source_rgba(1, 1, 1, selected ? 0.18 : 0.08);
          cr->fill_preserve();
          cr->set_source_rgba(1, 1, 1, selected ? 1 : 0.24);
          cr->set_line_width(selected ? 2 : 1);
          cr->stroke();
          // The dot's diameter is held between 4 and 18 px to stay visible inside the ring: size 3
          // is drawn with radius 2, size 14 with radius 7.
          const double dot = std::clamp(size, 4.0, 18.0) / 2;
          cr->arc(c, c, dot, 0, 2 * M_PI);
          setArgb(cr, area_.colour);
          cr->fill_preserve();
          // Very light dots get a faint outline. In the palette only white passes 0.85; the yellow
          // comes to about 0.81.
          if (luminance(area_.colour) > 0.85) {
            cr->set_source_rgba(1, 1, 1, 0.24);
            cr->set_line_width(1);
            cr->stroke();
          }
          // fill_preserve keeps the dot's path, so it is dropped here for the case where no
          // outline consumed it.
          cr->begin_new_path();
        },
        [this, size] { pickBrush(size); });
    brushButtons_.push_back(b);
    sizes->pack_start(*b, Gtk::PACK_SHRINK);
  }
  auto* colours = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  colours->set_halign(Gtk::ALIGN_CENTER);
  for (std::uint32_t colour : kDrawPalette) {
    auto* s = Gtk::make_managed<TapCircle>(
        30,
        [this, colour](const Cairo::RefPtr<Cairo::Context>& cr, double side) {
          const bool selected = area_.colour == colour;
          const double c = side / 2;
          // The radius is reduced by half the ring's line width, so the stroke's outer edge stays
          // at 15 px and is not cut off by the 30 px target.
          cr->arc(c, c, 15 - (selected ? 1.25 : 0.5), 0, 2 * M_PI);
          setArgb(cr, colour);
          cr->fill_preserve();
          cr->set_source_rgba(1, 1, 1, selected ? 1 : 0.24);
          cr->set_line_width(selected ? 2.5 : 1);
          cr->stroke();
        },
        [this, colour] { pickColour(colour); });
    swatches_.push_back(s);
    colours->pack_start(*s, Gtk::PACK_SHRINK);
  }
  auto* colourRow = Gtk::make_managed<Gtk::ScrolledWindow>();
  colourRow->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  colourRow->set_size_request(-1, 36);
  colourRow->add(*colours);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  actions->pack_start(*Gtk::make_managed<TalvoRoundMediaButton>("window-close-symbolic", [this] { close(); }), Gtk::PACK_SHRINK);
  actions->pack_end(*Gtk::make_managed<TalvoRoundMediaButton>("object-select-symbolic", [this] { confirm(); }, true),
                    Gtk::PACK_SHRINK);
  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  panel->set_margin_top(12);
  panel->set_margin_bottom(12);
  panel->set_margin_start(16);
  panel->set_margin_end(16);
  panel->pack_start(*sizes, Gtk::PACK_SHRINK);
  colourRow->set_margin_top(12);
  panel->pack_start(*colourRow, Gtk::PACK_SHRINK);
  actions->set_margin_top(10);
  panel->pack_start(*actions, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<TalvoMediaEditorPanel>(*panel), Gtk::PACK_SHRINK);
  show_all();
  // Undo must reflect the strokes that were passed in, before the first change is made.
  sync();
  // A picture that does not decode keeps the progress indicator; close and confirm still work.
  stage_->load(path, [this](const ShownPicture& picture) { area_.setImage(picture.shown, picture.width, picture.height); })
      .detach();
}

platform::Task<std::optional<std::vector<DrawingStroke>>> ImageDrawEditorScreen::open(std::string imagePath,
                                                                                     std::vector<DrawingStroke> strokes) {
  // The page argument is a string, so path and strokes travel as JSON. The editor parses its own
  // list from it, and the caller's strokes stay untouched.
  const nlohmann::json arg = {{"path", imagePath}, {"strokes", strokesToJson(strokes)}};
  PushOptions options;
  options.animate = false;
  options.fullscreenDialog = true;
  auto pushed = pushAppPage(appNavigator(), AppPage{std::string(kPageType), arg.dump()}, options);
  std::any result = co_await std::move(pushed);
  // The cast needs the exact vector type that confirm packs. Close pops without a value, so the
  // cast gives null and the answer is none, which differs from an empty list confirmed after
  // undoing everything.
  if (auto* list = std::any_cast<std::vector<DrawingStroke>>(&result)) co_return std::move(*list);
  co_return std::nullopt;
}

// Must follow each change to strokes, colour or brush made from this screen, since the area's
// fields are plain data and do not redraw by themselves. The brush buttons are repainted for a
// colour change too, because their dots show it.
void ImageDrawEditorScreen::sync() {
  undo_->set_sensitive(canUndo());
  for (auto* b : brushButtons_) b->queue_draw();
  for (auto* s : swatches_) s->queue_draw();
  area_.queue_draw();
}

void ImageDrawEditorScreen::pickColour(std::uint32_t colour) {
  area_.colour = colour;
  sync();
}

void ImageDrawEditorScreen::pickBrush(double size) {
  area_.brush = size;
  sync();
}

void ImageDrawEditorScreen::undo() {
  if (area_.strokes.empty()) return;
  area_.strokes.pop_back();
  sync();
}

// Pops only while this page is on top, so a repeated tap cannot remove the page beneath. The list
// is copied into the result and does not depend on the screen living on.
void ImageDrawEditorScreen::confirm() {
  auto& nav = appNavigator();
  if (nav.top() && nav.top()->widget == this) nav.pop(std::any(area_.strokes));
}

void ImageDrawEditorScreen::close() {
  auto& nav = appNavigator();
  if (nav.top() && nav.top()->widget == this) nav.pop();
}

}  // namespace vantrel
