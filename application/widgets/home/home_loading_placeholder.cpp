/*
 * Provides the loading look of the home sections and the fade of the content that follows it. The
 * placeholder constructors build a static tree of boxes and SkeletonBlocks, hand it to a
 * HomePlaceholderLoader that lays the ring on top, and pack that loader into themselves.
 * HomeContentFadeIn runs on the frame clock instead: the first mapping registers a tick callback,
 * the ticks derive the opacity from the time since the first of them, and the last one marks the
 * fade as done.
 */
#include "application/widgets/home/home_loading_placeholder.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/frameclock.h>

#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

namespace {

// The top byte is the alpha: 0x1F is 31, and 31 / 255 is about 0.12.
constexpr std::uint32_t kAccentBorder12 = 0x1F7C6FF0;  // the accent violet at 12 %

// Centred vertically, so a row taller than the shape does not stretch it. A width of -1 makes the
// block expand sideways instead of asking for a width.
Gtk::Widget* block(int w, int h, double r, bool circle = false) {
  auto* b = Gtk::make_managed<SkeletonBlock>(w, h, r, circle);
  b->set_valign(Gtk::ALIGN_CENTER);
  return b;
}

// A box of inner insets inside a card.
Gtk::Box* inset(Gtk::Box& parent, int x, int y, Gtk::Orientation o, int spacing) {
  auto* b = Gtk::make_managed<Gtk::Box>(o, spacing);
  b->set_margin_start(x);
  b->set_margin_end(x);
  b->set_margin_top(y);
  b->set_margin_bottom(y);
  parent.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  return b;
}

// The order is start, top, end, bottom: margins(w, 12, 0, 12, 16) leaves 12 at both sides, nothing
// above and 16 below.
void margins(Gtk::Widget& w, int start, int top, int end, int bottom) {
  w.set_margin_start(start);
  w.set_margin_top(top);
  w.set_margin_end(end);
  w.set_margin_bottom(bottom);
}

}  // namespace

// Fade-in.

HomeContentFadeIn::HomeContentFadeIn(Gtk::Widget* child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("HomeContentFadeIn");
  // Transparent from the start, so the content does not flash at full opacity before the first
  // tick.
  set_opacity(0);
  if (child) setChild(child);
}

// The callback is bound to this object, so it must not outlive it when the widget goes away in the
// middle of a fade.
HomeContentFadeIn::~HomeContentFadeIn() {
  removeTickCallback(*this, tick_);
}

void HomeContentFadeIn::setChild(Gtk::Widget* child) {
  // Setting the same child again must stop here: the code below would delete it and then pack the
  // freed pointer.
  if (child_ == child) return;
  if (child_) {
    // Once removed, a managed widget has no container left to free it, hence the explicit delete.
    // Callers must not keep a pointer to the old child.
    remove(*child_);
    delete child_;
  }
  child_ = child;
  if (child_) {
    pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
    child_->show();
  }
}

// Cubic ease-out, fast first and slow at the end: 0.25 gives about 0.58, 0.5 gives 0.875. The
// clamp keeps a late frame, with t above 1, from overshooting.
double HomeContentFadeIn::opacityAt(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - std::pow(1 - t, 3);  // ease-out
}

void HomeContentFadeIn::on_map() {
  Gtk::Box::on_map();
  // Mapping happens again whenever the widget is hidden and shown; a finished fade must not
  // replay, and a running one must not get a second callback.
  if (done_ || tick_) return;
  tick_ = add_tick_callback(sigc::mem_fun(*this, &HomeContentFadeIn::onTick));
}

bool HomeContentFadeIn::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // The clock starts at the first tick and not at mapping, so a slow first layout does not eat
  // into the fade. Frame times are in microseconds, so the 280 ms become 280000: a tick 70000
  // after the first gives t = 0.25.
  if (start_ < 0) start_ = now;
  const double t = static_cast<double>(now - start_) / (kDuration.count() * 1000.0);
  set_opacity(opacityAt(t));
  if (t < 1) return true;
  set_opacity(1);
  done_ = true;
  // Returning false makes GTK drop the callback, so the id is cleared here; the destructor would
  // otherwise pass on an id that is already gone.
  tick_ = 0;
  return false;
}

// Skeleton shapes.

SkeletonBlock::SkeletonBlock(int width, int height, double radius, bool circle)
    : look_{.radius = circle ? 0 : radius, .fillRole = HomeFill::skeleton, .circle = circle} {
  set_has_window(false);  // in its parent's window: a window of its own is walked by every frame
  set_size_request(width, height);
  if (width < 0) set_hexpand(true);
}

bool SkeletonBlock::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintHomeCard(cr, look_, 0, 0, get_allocated_width(), get_allocated_height());
  return true;
}

HomePlaceholderLoader::HomePlaceholderLoader(Gtk::Widget* skeleton) {
  set_name("HomePlaceholderLoader");
  // The skeleton must not be null. As the overlay's main child it sets the size; the ring added
  // below floats over it and asks for no room of its own.
  add(*skeleton);
  auto* ring = Gtk::make_managed<AppLoader>(22);
  ring->set_halign(Gtk::ALIGN_CENTER);
  ring->set_valign(Gtk::ALIGN_CENTER);
  add_overlay(*ring);
  show_all();
}

// Placeholders.

HomeConversationListPlaceholder::HomeConversationListPlaceholder(int rows)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), rows_(std::max(rows, 0)) {
  set_name("HomeConversationListPlaceholder");
  // Leaves before the margins are set, so an empty list takes up no space.
  if (rows_ < 1) return;
  margins(*this, 12, 0, 12, 16);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  for (int i = 0; i < rows_; ++i) {
    // A card 72 high (radius 14), 8 across and 3 down of margin, 12 / 10 inside.
    auto* tile = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 14, .fillRole = HomeFill::skeleton},
                                                  Gtk::ORIENTATION_HORIZONTAL, 0);
    tile->set_name("ConversationTilePlaceholder");
    tile->set_size_request(-1, 72);
    // These margins come on top of the 72 and of the column's spacing: neighbouring cards stand 3
    // + 6 + 3 = 12 apart.
    margins(*tile, 8, 3, 8, 3);
    auto* inner = inset(*tile, 12, 10, Gtk::ORIENTATION_HORIZONTAL, 0);
    inner->pack_start(*block(48, 48, 0, true), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->set_margin_start(12);
    texts->set_margin_end(8);
    auto* name = block(140, 14, 6);
    name->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(*block(-1, 12, 5), Gtk::PACK_SHRINK);
    inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    inner->pack_start(*block(36, 11, 4), Gtk::PACK_SHRINK);
    column->pack_start(*tile, Gtk::PACK_SHRINK);
  }
  pack_start(*Gtk::make_managed<HomePlaceholderLoader>(column), Gtk::PACK_SHRINK);
  show_all();
}

HomePeopleStripPlaceholder::HomePeopleStripPlaceholder() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("HomePeopleStripPlaceholder");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* title = Gtk::make_managed<Gtk::Box>();
  // Draws nothing; the empty box only holds the height of a title line above the strip.
  title->set_size_request(-1, 18);
  margins(*title, 20, 6, 20, 8);
  column->pack_start(*title, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // Taller than the items, which are centred in it: 56 for the circle, 8 of spacing and 11 for the
  // name make 75 of the 118.
  row->set_size_request(-1, 118);
  margins(*row, 16, 0, 16, 0);
  for (int i = 0; i < 4; ++i) {
    auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    item->set_size_request(88, -1);
    item->set_valign(Gtk::ALIGN_CENTER);
    item->pack_start(*block(56, 56, 0, true), Gtk::PACK_SHRINK);
    auto* name = block(64, 11, 5);
    name->set_halign(Gtk::ALIGN_CENTER);
    item->pack_start(*name, Gtk::PACK_SHRINK);
    row->pack_start(*item, Gtk::PACK_SHRINK);
  }
  column->pack_start(*row, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<HomePlaceholderLoader>(column), Gtk::PACK_SHRINK);
  show_all();
}

HomeStatsBarPlaceholder::HomeStatsBarPlaceholder() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("HomeStatsBarPlaceholder");
  margins(*this, 16, 0, 16, 8);
  auto* frame = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 20, .fillRole = HomeFill::skeleton});
  // The insets of 12 leave 68 inside, enough for the label, the gap and the slots: 10 + 12 + 36 =
  // 58.
  frame->set_size_request(-1, 92);
  auto* inner = inset(*frame, 14, 12, Gtk::ORIENTATION_VERTICAL, 12);
  auto* label = block(64, 10, 4);
  label->set_halign(Gtk::ALIGN_START);
  inner->pack_start(*label, Gtk::PACK_SHRINK);
  auto* slots = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  // Equal widths for the four slots, whatever width the card gets.
  slots->set_homogeneous(true);
  for (int i = 0; i < 4; ++i) slots->pack_start(*block(-1, 36, 10), Gtk::PACK_EXPAND_WIDGET);
  inner->pack_start(*slots, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<HomePlaceholderLoader>(frame), Gtk::PACK_SHRINK);
  show_all();
}

HomeKittenCardPlaceholder::HomeKittenCardPlaceholder(bool weightCardFollows) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("HomeKittenCardPlaceholder");
  margins(*this, 16, 0, 16, weightCardFollows ? 4 : 8);
  auto* frame = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 20, .fillRole = HomeFill::skeleton});
  frame->set_size_request(-1, 88);
  auto* inner = inset(*frame, 14, 12, Gtk::ORIENTATION_HORIZONTAL, 10);
  inner->pack_start(*block(42, 42, 0, true), Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* a = block(96, 12, 6);
  a->set_halign(Gtk::ALIGN_START);
  auto* b = block(140, 10, 5);
  b->set_halign(Gtk::ALIGN_START);
  texts->pack_start(*a, Gtk::PACK_SHRINK);
  texts->pack_start(*b, Gtk::PACK_SHRINK);
  inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*Gtk::make_managed<HomePlaceholderLoader>(frame), Gtk::PACK_SHRINK);
  show_all();
}

HomeNewGroupActionPlaceholder::HomeNewGroupActionPlaceholder() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("HomeNewGroupActionPlaceholder");
  margins(*this, 16, 4, 16, 8);
  // Only the bordered plate and the ring: this one has no blocks inside.
  auto* frame = Gtk::make_managed<HomeCardFrame>(
      HomeCardLook{.radius = 16, .fillRole = HomeFill::skeletonStrong, .border = kAccentBorder12});
  frame->set_size_request(-1, 52);
  pack_start(*Gtk::make_managed<HomePlaceholderLoader>(frame), Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace vantrel
