/*
 * Shows the on-screen keyboard: it lays out a page model as rows of keys and passes pointer
 * contact to SoftKeyboardBehaviour, which holds page, shift and accent state and supplies each
 * key's description. New inputs or a new size queue one rebuild, which hands fresh descriptions to
 * the existing keys or, if the page has another shape, replaces them. Keys let their events
 * through, so this widget sees the same contacts and uses them for the dismiss swipe and for its
 * own pointer signals. Dismissal also waits for an idle call.
 */
#include "application/widgets/keyboard/vantrel_soft_keyboard.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <cmath>
#include <tuple>

#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/soft_keyboard_behaviour.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

constexpr int kSideInset = 6;
constexpr int kVerticalInset = 7;
constexpr int kRowGap = 5;

// The strip of accented letters over the top of the page: a raised surface in the key colour.
class AccentStrip : public Gtk::Box {
 public:
  AccentStrip() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_border_width(4);
    set_valign(Gtk::ALIGN_START);
    set_margin_start(8);
    set_margin_end(8);
    set_margin_top(4);
    set_no_show_all(true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (const auto* scope = KeyboardPaletteScope::of(*this)) {
      const double w = get_allocated_width(), h = get_allocated_height();
      paintSoftShadow(cr, 0, 0, w, h, 14, scope->keyboardPalette().shadow, 3, 6);
      roundedRectPath(cr, 0, 0, w, h, 14);
      setSource(cr, scope->keyboardPalette().key);
      cr->fill();
    }
    return Gtk::Box::on_draw(cr);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Box::on_size_allocate(allocation);
    // The shadow reaches past the strip's own rectangle; without the wider clip its edge would be
    // cut off.
    extendClip(*this, allocation, 10);
  }
};

// The shape of a page: what must match for the keys to be redrawn in place.
using PageShape = std::vector<std::tuple<int, int, int>>;  // (section, kind, flex)

PageShape shapeOf(const SoftKeyboardPageModel& m) {
  PageShape shape;
  auto add = [&](int section, const std::vector<SoftKeyRow>& rows) {
    for (const auto& row : rows) {
      // The extra entry per row holds the key count, so the same keys broken into rows differently
      // do not match. Two keys of flex 2 give (2, -1, 2), then (2, kind, 2) twice. Labels are left
      // out: a shift change keeps the shape.
      shape.emplace_back(section, -1, static_cast<int>(row.size()));
      for (const auto& key : row) shape.emplace_back(section, static_cast<int>(key.kind), key.flex);
    }
  };
  add(0, m.left);
  add(1, m.right);
  add(2, m.rows);
  return shape;
}

}  // namespace

struct VantrelSoftKeyboard::View {
  Gtk::Box frame{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Overlay overlay;
  Gtk::Box page{Gtk::ORIENTATION_VERTICAL, 0};
  AccentStrip strip;
  PageShape shape;
  bool built = false;
  double builtHeight = 0;
  // One entry per model key in the order left, right, rows. Spacers are listed with a null widget
  // so that positions still match the model.
  std::vector<std::pair<VantrelKeyboardKey*, SoftKeyModel>> keys;
  std::vector<VantrelKeyboardKey*> accentKeys;
  std::vector<std::string> shownAccents;
};

VantrelSoftKeyboard::VantrelSoftKeyboard(VantrelSoftKeyboardInputs inputs)
    : inputs_(std::move(inputs)), palette_(vantrelKeyboardPaletteFor(inputs_.appearance)), view_(std::make_unique<View>()) {
  set_can_focus(false);
  set_focus_on_click(false);
  set_visible_window(true);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  get_style_context()->add_class("vantrel-soft-keyboard");
  signal_touch_event().connect([this](GdkEventTouch* e) { return onTouch(e); });
  // Has to exist before rebuild(), which asks it for the page, the shift mode and every key's
  // description.
  behaviour_ = std::make_unique<SoftKeyboardBehaviour>(*this);
  view_->frame.set_margin_start(kSideInset);
  view_->frame.set_margin_end(kSideInset);
  view_->frame.set_margin_top(kVerticalInset);
  view_->frame.set_margin_bottom(kVerticalInset);
  view_->overlay.add(view_->page);
  view_->overlay.add_overlay(view_->strip);
  view_->frame.pack_start(view_->overlay, Gtk::PACK_EXPAND_WIDGET);
  add(view_->frame);
  view_->frame.show_all();
  rebuild();
  // Runs once from the main loop, after the constructor has returned.
  firstFrameIdle_ = Glib::signal_idle().connect([this] {
    behaviour_->afterFirstFrame();
    return false;
  });
}

VantrelSoftKeyboard::~VantrelSoftKeyboard() {
  // The idle handlers capture this, so they are cut before anything is torn down; the behaviour
  // then goes while the view and the inputs still exist.
  rebuildIdle_.disconnect();
  dismissIdle_.disconnect();
  firstFrameIdle_.disconnect();
  behaviour_.reset();
}

void VantrelSoftKeyboard::setInputs(VantrelSoftKeyboardInputs inputs) {
  // The new inputs are in place before the behaviour is told, and the old ones are passed along
  // for comparison.
  const VantrelSoftKeyboardInputs before = std::exchange(inputs_, std::move(inputs));
  behaviour_->inputsChanged(before);
  if (before.appearance != inputs_.appearance) refreshPalette();
  queueRebuild();
}

VantrelKeyboardPage VantrelSoftKeyboard::page() const { return behaviour_->page(); }
VantrelShiftMode VantrelSoftKeyboard::shiftMode() const { return behaviour_->shiftMode(); }
bool VantrelSoftKeyboard::splitView() const { return behaviour_->splitView(); }
const std::vector<std::string>& VantrelSoftKeyboard::accents() const { return behaviour_->accents(); }
bool VantrelSoftKeyboard::scrubActive() const { return behaviour_->scrubActive(); }

std::vector<VantrelKeyboardKey*> VantrelSoftKeyboard::keys() const {
  std::vector<VantrelKeyboardKey*> out;
  for (const auto& [key, model] : view_->keys)
    if (key) out.push_back(key);
  out.insert(out.end(), view_->accentKeys.begin(), view_->accentKeys.end());
  return out;
}

bool VantrelSoftKeyboard::isAnimating() const {
  if (tray_.isRunning()) return true;
  for (auto* key : keys())
    if (key->isAnimating()) return true;
  return false;
}

void VantrelSoftKeyboard::queueRebuild() {
  // Several changes before the next idle give a single rebuild. Waiting also means that a key's
  // callback can ask for one without its own widget being removed under it.
  if (rebuildIdle_.connected()) return;
  rebuildIdle_ = Glib::signal_idle().connect(
      [this] {
        rebuild();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void VantrelSoftKeyboard::queueDismiss() {
  if (dismissIdle_.connected()) return;
  dismissIdle_ = Glib::signal_idle().connect(
      [this] {
        // Copied: the request may destroy this keyboard.
        auto request = inputs_.onDismissRequest;
        // The field gives up its focus first. The request comes last, since this object may be
        // gone after it.
        if (inputs_.target) inputs_.target->unfocus();
        if (request) request();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void VantrelSoftKeyboard::refreshPalette() {
  palette_ = vantrelKeyboardPaletteFor(inputs_.appearance);
  queue_draw();
}

void VantrelSoftKeyboard::on_style_updated() {
  Gtk::EventBox::on_style_updated();
  refreshPalette();
}

void VantrelSoftKeyboard::rebuild() {
  // Drops a queued call that this run makes needless. When run from that call, it also lets a
  // change made during the rebuild queue a new one.
  rebuildIdle_.disconnect();
  auto& v = *view_;
  const double keyHeight = vantrelKeyboardKeyHeight(*this, inputs_.size);
  // on_size_allocate() compares against this to tell whether the page is out of date.
  keyHeight_ = keyHeight;
  SoftKeyboardPageParams params{.page = behaviour_->page(),
                                .layout = inputs_.layout,
                                .splitWanted = behaviour_->splitView(),
                                .wide = wide_,
                                .xdKey = inputs_.xdKey,
                                .digitHints = inputs_.digitHints,
                                .upperCase = behaviour_->shiftMode() != VantrelShiftMode::off,
                                .capsLock = behaviour_->shiftMode() == VantrelShiftMode::locked};
  const auto model = softKeyboardPageModel(params);
  const auto shape = shapeOf(model);
  // Whole pixels per row that add up to four key heights, so the page is as tall as its estimate.
  auto rowHeight = [keyHeight](std::size_t row) {
    // Differences of rounded totals: with a key height of 42.4 the totals are 42, 85, 127 and 170,
    // so the rows get 42, 43, 42 and 43. Rounding each row alone would give 168 in all.
    return std::round((row + 1) * keyHeight) - std::round(row * keyHeight);
  };
  // In a split page the halves hold rows 0 to 2, so the full-width rows carry on at row 3 for
  // their height.
  const std::size_t firstWholeRow = model.split ? 3 : 0;

  if (v.built && shape == v.shape) {
    // Same keys in the same places: new descriptions, no new widgets (a key may be held).
    std::size_t i = 0;
    auto update = [&](const std::vector<SoftKeyRow>& rows, std::size_t firstRow) {
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& key : rows[r]) {
          // Equal shapes mean equal counts, so the index stays in range as long as the parts are
          // visited in the order in which they were built.
          auto& [widget, old] = v.keys[i++];
          old = key;
          if (widget) widget->setConfig(behaviour_->configFor(key, rowHeight(firstRow + r)));
        }
    };
    update(model.left, 0);
    update(model.right, 0);
    update(model.rows, firstWholeRow);
  } else {
    // The page owns its managed children, so removing them destroys the key widgets; the pointers
    // to them are cleared straight after.
    for (auto* child : v.page.get_children()) v.page.remove(*child);
    v.keys.clear();
    auto makeRow = [&](const SoftKeyRow& row, double height) {
      auto* grid = Gtk::make_managed<Gtk::Grid>();
      // Equal columns turn flex into width: keys of flex 2 and 3 in one row take two and three
      // fifths of it. Each row has its own grid, so rows may have different totals.
      grid->set_column_homogeneous(true);
      int column = 0;
      for (const auto& key : row) {
        if (key.kind == SoftKeyKind::spacer) {
          // A grid has no columns beyond its outermost children, so an empty label holds the space
          // open at the end of a row.
          grid->attach(*Gtk::make_managed<Gtk::Label>(""), column, 0, key.flex, 1);
          v.keys.emplace_back(nullptr, key);
        } else {
          auto* widget = Gtk::make_managed<VantrelKeyboardKey>(behaviour_->configFor(key, height));
          grid->attach(*widget, column, 0, key.flex, 1);
          v.keys.emplace_back(widget, key);
        }
        column += key.flex;
      }
      return grid;
    };
    if (model.split) {
      auto* upper = Gtk::make_managed<Gtk::Grid>();
      upper->set_column_homogeneous(true);
      upper->set_margin_bottom(kRowGap);
      auto half = [&](const std::vector<SoftKeyRow>& rows) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, kRowGap);
        for (std::size_t r = 0; r < rows.size(); ++r) box->pack_start(*makeRow(rows[r], rowHeight(r)), Gtk::PACK_SHRINK);
        return box;
      };
      // Left before right, the order that the in-place update relies on.
      upper->attach(*half(model.left), 0, 0, kSoftKeyboardSplitHalfFlex, 1);
      upper->attach(*Gtk::make_managed<Gtk::Label>(""), kSoftKeyboardSplitHalfFlex, 0, kSoftKeyboardSplitGapFlex, 1);
      upper->attach(*half(model.right), kSoftKeyboardSplitHalfFlex + kSoftKeyboardSplitGapFlex, 0,
                    kSoftKeyboardSplitHalfFlex, 1);
      v.page.pack_start(*upper, Gtk::PACK_SHRINK);
    }
    for (std::size_t r = 0; r < model.rows.size(); ++r) {
      auto* row = makeRow(model.rows[r], rowHeight(firstWholeRow + r));
      // The last row gets no gap, as the frame's margin follows it.
      if (r + 1 < model.rows.size()) row->set_margin_bottom(kRowGap);
      v.page.pack_start(*row, Gtk::PACK_SHRINK);
    }
    v.page.show_all();
    v.shape = shape;
    v.built = true;
  }

  // The accent strip.
  const auto& accents = behaviour_->accents();
  // The strip is left alone unless its letters or the key height changed, so an unrelated rebuild
  // does not remove an accent key under a finger.
  if (accents != v.shownAccents || keyHeight != v.builtHeight) {
    for (auto* child : v.strip.get_children()) v.strip.remove(*child);
    v.accentKeys.clear();
    for (const auto& accent : accents) {
      auto* key = Gtk::make_managed<VantrelKeyboardKey>(behaviour_->accentConfig(accent, keyHeight - 4));
      v.strip.pack_start(*key, Gtk::PACK_EXPAND_WIDGET);
      key->show();
      v.accentKeys.push_back(key);
    }
    if (!accents.empty()) {
      auto* close = Gtk::make_managed<VantrelKeyboardKey>(behaviour_->accentCloseConfig(keyHeight - 4));
      // A fixed width of one key height, with the height left to the key. The accents expand and
      // share the rest of the strip.
      close->set_size_request(static_cast<int>(keyHeight), -1);
      close->set_tooltip_text("Close accents");
      v.strip.pack_start(*close, Gtk::PACK_SHRINK);
      close->show();
      v.accentKeys.push_back(close);
      v.strip.show();  // not show_all(): the window's own show_all leaves the empty strip hidden
    } else {
      v.strip.hide();
    }
    v.shownAccents = accents;
  }
  // Stored only now, because the strip's check above needs the previous height.
  v.builtHeight = keyHeight;
}

bool VantrelSoftKeyboard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  setSource(cr, tray_.valueFor(palette_.tray));
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

void VantrelSoftKeyboard::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  const Gtk::Widget* top = get_toplevel();
  // The window's width decides on the wide layout, not the keyboard's own; the allocation stands
  // in when there is no real toplevel yet.
  const double viewWidth = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
  const bool wide = viewWidth >= kSoftKeyboardSplitMinWidth;
  const double keyHeight = vantrelKeyboardKeyHeight(*this, inputs_.size);
  // Queued, because the children should not be replaced in the middle of their own allocation.
  // Acting only on a difference also keeps the layout after a rebuild from asking for another.
  if (wide != wide_ || keyHeight != keyHeight_) {
    wide_ = wide;
    queueRebuild();
  }
}

// The keys pass every event on; the swipe follows them in root coordinates.
bool VantrelSoftKeyboard::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    // The mouse has no touch sequence, so null stands for it here and among the contacts.
    swipeSequence_ = nullptr;
    behaviour_->onDismissPointerDown(event->x_root, event->y_root);
    contactBegins(nullptr);
  }
  return false;
}

bool VantrelSoftKeyboard::on_motion_notify_event(GdkEventMotion* event) {
  // While a touch leads the swipe, mouse motion is ignored.
  if (!swipeSequence_) behaviour_->onDismissPointerMove(event->x_root, event->y_root);
  return false;
}

bool VantrelSoftKeyboard::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && !swipeSequence_) {
    behaviour_->onDismissPointerUp();
    contactEnds(nullptr, false);
  }
  return false;
}

void VantrelSoftKeyboard::contactBegins(GdkEventSequence* contact) {
  const bool first = contacts_.empty();
  contacts_.insert(contact);
  // Only the first of several overlapping contacts is announced: two fingers give one
  // pointer-down, and one pointer-up once both are lifted.
  if (first) pointerDown_.emit();
}

void VantrelSoftKeyboard::contactEnds(GdkEventSequence* contact, bool cancelled) {
  // An end without a matching begin is ignored. With several contacts the last one to leave
  // decides between up and cancel.
  if (!contacts_.erase(contact) || !contacts_.empty()) return;
  (cancelled ? pointerCancel_ : pointerUp_).emit();
}

// A new touch replaces the one the swipe followed.
bool VantrelSoftKeyboard::onTouch(GdkEventTouch* event) {
  switch (event->type) {
    case GDK_TOUCH_BEGIN:
      swipeSequence_ = event->sequence;
      behaviour_->onDismissPointerDown(event->x_root, event->y_root);
      contactBegins(event->sequence);
      break;
    case GDK_TOUCH_UPDATE:
      if (event->sequence == swipeSequence_) behaviour_->onDismissPointerMove(event->x_root, event->y_root);
      break;
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      // An earlier finger that lifts does not end the swipe of a later one, but it is still taken
      // off the contacts below. For the swipe a cancel counts as a release.
      if (event->sequence == swipeSequence_) {
        behaviour_->onDismissPointerUp();
        swipeSequence_ = nullptr;
      }
      contactEnds(event->sequence, event->type == GDK_TOUCH_CANCEL);
      break;
    default: break;
  }
  return false;
}

}  // namespace vantrel
