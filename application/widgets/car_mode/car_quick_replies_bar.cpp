/*
 * Shows the replies as a scrolling row of chips on a card, or as a small pill once the user has
 * collapsed it. A new list or size rebuilds the chips, while refresh() alone turns the state flags
 * into visibility and sensitivity, so each change of state ends there. A tap locks the chips, runs
 * the send callback as a task and unlocks them when it finishes or fails. Collapsing is separate
 * from setWanted(): the bar returns in the form the user left it.
 */
#include "application/widgets/car_mode/car_quick_replies_bar.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/core/car_mode/car_altitude_bubble_rules.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void addClass(Gtk::Widget& w, const char* cls) { w.get_style_context()->add_class(cls); }

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .car-quick-card { background-color: rgba(255, 255, 255, 0.96); border-radius: 16px; border: 1px solid #DDD6FE;
                      box-shadow: 0 2px 6px rgba(76, 29, 149, 0.12); }
    .car-quick-chip { background-image: none; background-color: rgba(255, 255, 255, 0.9); border: 1px solid #C4B5FD;
                      border-radius: 18px; box-shadow: 0 1px 3px rgba(76, 29, 149, 0.15); color: #3B0764;
                      padding: 8px 14px; min-height: 28px; }
    .car-quick-chip.large { border-radius: 19.8px; padding: 8.8px 15.4px; min-height: 30.8px; }
    .car-quick-chip:disabled { color: rgba(59, 7, 100, 0.4); }
    .car-quick-chip:disabled label { color: rgba(59, 7, 100, 0.4); }
    .car-quick-pill { background-image: linear-gradient(to right, #7C3AED, #2563EB); color: #FFFFFF; border: none;
                      border-radius: 18px; font-weight: 700; font-size: 13px; padding: 4px 12px;
                      box-shadow: 0 2px 6px rgba(37, 99, 235, 0.3); }
    .car-quick-pill label { color: #FFFFFF; }
    .car-quick-bolt { color: #7C3AED; }
  )css");
}

// A wrapping label as wide as its text up to the chip's cap, so a long reply takes two lines
// instead of one wide chip. Its font is set here, so the width measured is the width drawn.
Gtk::Label* chipLabel(const std::string& text, double px, int maxWidth) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // The limit of two lines works only together with wrapping and an ellipsis, both set here.
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  Pango::FontDescription font;
  font.set_family(kAppTextFont);
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_absolute_size(px * PANGO_SCALE);
  Pango::AttrList attrs;
  auto attr = Pango::Attribute::create_attr_font_desc(font);
  attrs.insert(attr);
  label->set_attributes(attrs);
  // A separate layout measures the text on one line, without the label's wrapping.
  auto layout = label->create_pango_layout(text);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  // With a cap of 110 px, a text 95 px wide asks for 97, the 2 px being slack against an early
  // wrap. One 180 px wide is held at 110 and wraps.
  label->set_size_request(std::min(w + 2, maxWidth), -1);
  label->set_max_width_chars(1);  // the width is the request above
  return label;
}

}  // namespace

CarQuickRepliesBar::CarQuickRepliesBar(bool hungarian, Send send)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), hungarian_(hungarian), send_(std::move(send)) {
  set_name("CarQuickRepliesBar");
  ensureStyles();
  addClass(card_, "car-quick-card");
  card_.set_margin_start(8);
  card_.set_margin_end(8);
  auto* bolt = Gtk::make_managed<Gtk::Label>("\u26A1");
  addClass(*bolt, "car-quick-bolt");
  bolt->set_margin_start(10);
  card_.pack_start(*bolt, Gtk::PACK_SHRINK);
  // Scrolls sideways only; the row's natural height is passed on, so the card grows with chips of
  // two lines.
  scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroll_.set_propagate_natural_height(true);
  scroll_.add(row_);
  card_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  collapse_.set_image_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  collapse_.set_relief(Gtk::RELIEF_NONE);
  collapse_.set_tooltip_text(hungarian_ ? "Gyors válaszok elrejtése" : "Hide quick replies");
  collapse_.signal_clicked().connect([this] {
    collapsed_ = true;
    refresh();
  });
  card_.pack_end(collapse_, Gtk::PACK_SHRINK);
  pack_start(card_, Gtk::PACK_SHRINK);

  auto* pillBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  pillBox->pack_start(*Gtk::make_managed<Gtk::Label>("\u26A1"), Gtk::PACK_SHRINK);
  pillBox->pack_start(*Gtk::make_managed<Gtk::Label>(hungarian_ ? "Gyors válaszok" : "Quick replies"), Gtk::PACK_SHRINK);
  pill_.add(*pillBox);
  addClass(pill_, "car-quick-pill");
  pill_.set_halign(Gtk::ALIGN_END);
  pill_.set_margin_end(8);
  pill_.set_margin_top(6);
  pill_.signal_clicked().connect([this] {
    collapsed_ = false;
    refresh();
  });
  pack_start(pill_, Gtk::PACK_SHRINK);
  card_.show_all();
  pill_.show_all();
  // The children were shown above, and from here refresh() picks the card or the pill. A parent's
  // show_all() would otherwise bring up both at once.
  set_no_show_all(true);
  refresh();
}

CarQuickRepliesBar::~CarQuickRepliesBar() = default;

void CarQuickRepliesBar::setReplies(const std::vector<std::string>& replies, CarQuickReplySize size) {
  // An identical list at the same size keeps its chips, as long as there are chips exactly when
  // there are replies.
  if (replies == replies_ && size == size_ && !chips_.empty() == !replies_.empty()) return;
  replies_ = replies;
  size_ = size;
  rebuild();
  refresh();
}

// Builds the chips anew from replies_ and size_. New buttons start out sensitive, so refresh()
// must follow to disable them while a reply is being sent.
void CarQuickRepliesBar::rebuild() {
  // chips_ holds plain pointers into owned_, so it is emptied first; destroying the buttons then
  // also takes them out of row_.
  chips_.clear();
  owned_.clear();
  const auto scale = carQuickReplyScales(size_);
  const double spacing = scale.spacing;
  // The gap grows with the spacing up to 1.2 and is cut to whole pixels: 8 * 1.2 = 9.6 becomes 9.
  const int gap = static_cast<int>(8 * std::clamp(spacing, 1.0, 1.2));
  // The chip (its padding and 1 px border included) is at most 140 x the text scale (up to 1.5) wide.
  const int maxWidth = static_cast<int>(140 * std::clamp(scale.text, 1.0, 1.5) - 2 * 14 * spacing - 2);
  for (std::size_t i = 0; i < replies_.size(); ++i) {
    owned_.push_back(std::make_unique<Gtk::Button>());
    auto* chip = owned_.back().get();
    addClass(*chip, "car-quick-chip");
    if (size_ == CarQuickReplySize::large) addClass(*chip, "large");
    chip->add(*chipLabel(replies_[i], 14 * scale.text, maxWidth));
    chip->set_valign(Gtk::ALIGN_CENTER);
    if (i > 0) chip->set_margin_start(gap);
    // The handler holds its own copy of the text and does not depend on replies_, which a later
    // list replaces.
    chip->signal_clicked().connect([this, text = replies_[i]] { tap(text); });
    chip->show_all();
    row_.pack_start(*chip, Gtk::PACK_SHRINK);
    chips_.push_back(chip);
  }
  row_.show();
  scroll_.show();
  const int pad = static_cast<int>(6 * std::clamp(spacing, 1.0, 1.15));
  row_.set_margin_top(pad);
  row_.set_margin_bottom(pad);
  row_.set_margin_start(8);
  card_.set_margin_top(static_cast<int>(6 * std::clamp(spacing, 1.0, 1.25)));
}

// Without replies the whole bar is hidden, whatever wanted_ and collapsed_ say. With them, exactly
// one of card and pill is marked visible, even while the bar itself is hidden.
void CarQuickRepliesBar::refresh() {
  for (auto* chip : chips_) chip->set_sensitive(!sending_);
  const bool any = !replies_.empty();
  card_.set_visible(any && !collapsed_);
  pill_.set_visible(any && collapsed_);
  set_visible(any && wanted_);
}

void CarQuickRepliesBar::setWanted(bool wanted) {
  if (wanted == wanted_) return;
  wanted_ = wanted;
  refresh();
}

void CarQuickRepliesBar::tap(const std::string& text) {
  // One reply on its way at a time: taps meanwhile are ignored, not queued.
  if (sending_ || !send_) return;
  // Set before the task is spawned, so a second tap finds the lock however soon it comes.
  sending_ = true;
  refresh();
  tasks_.spawn(send(text));
}

// Takes the text by value: the coroutine keeps its own copy across the wait, after the caller's
// reference may have ended.
platform::Task<void> CarQuickRepliesBar::send(std::string text) {
  try {
    // Once the bar is gone nothing below runs.
    co_await platform::guarded(lifetime_, send_(std::move(text)));
  } catch (...) {
    // A failed send must unlock the chips too, or no further reply could be tapped. The error is
    // then passed on to the task scope.
    sending_ = false;
    refresh();
    throw;
  }
  sending_ = false;
  refresh();
}

}  // namespace vantrel
