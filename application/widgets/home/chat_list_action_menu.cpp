/*
 * Builds the card as a tree of managed widgets, opens it as a modal layer and runs the callback
 * that fits the layer's result. A clicked tile closes the top layer with one of two fixed strings,
 * and the coroutine waiting on the layer compares that string to pick the action. Nothing else
 * passes between tiles and coroutine, so a new tile needs its own string and its own branch at the
 * end. While a card is open its layer is also kept in a function-local static.
 */
#include "application/widgets/home/chat_list_action_menu.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <utility>

#include "application/widgets/home/home_styles.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"

namespace vantrel {

namespace {

constexpr const char* kEmpty = "empty";
constexpr const char* kDelete = "delete";
constexpr double kFadeMs = 220;

// One slot for the whole process, handed out by reference so that the coroutine can set it and the
// public getter can read it. It is null until a card opens and again once one has closed.
ModalLayer*& openLayer() {
  static ModalLayer* layer = nullptr;
  return layer;
}

// Cuts white space at both ends only: " a b " has its first other character at 1 and its last at
// 3, so substr(1, 3) gives "a b". Blank text must return early, since substr with npos as its
// start throws.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

Gtk::Label* textLabel(const std::string& text, const char* cssClass) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  l->set_lines(1);
  l->get_style_context()->add_class(cssClass);
  return l;
}

Gtk::Button* tile(const char* icon, const std::string& label, bool destructive, const char* choice) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(destructive ? "ChatListDeleteTile" : "ChatListEmptyTile");
  b->get_style_context()->add_class("chat-list-tile");
  if (destructive) b->get_style_context()->add_class("destructive");
  b->set_relief(Gtk::RELIEF_NONE);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  auto* iconBox = Gtk::make_managed<Gtk::Box>();
  iconBox->get_style_context()->add_class("chat-list-tile-icon");
  iconBox->set_halign(Gtk::ALIGN_CENTER);
  iconBox->set_size_request(46, 46);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  image->set_pixel_size(24);
  iconBox->set_center_widget(*image);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->get_style_context()->add_class("chat-list-tile-label");
  column->pack_start(*iconBox, Gtk::PACK_SHRINK);
  column->pack_start(*text, Gtk::PACK_SHRINK);
  b->add(*column);
  // -1 leaves the width to the row of tiles; only the height has a minimum.
  b->set_size_request(-1, 104);
  // Accessibility: a button named by its label.
  b->set_tooltip_text(label);
  // The choice is wrapped in a std::string because the coroutine casts the result to that type,
  // and any_cast matches types exactly: a plain char pointer would count as no choice.
  b->signal_clicked().connect([choice] { ModalLayer::closeTop(std::string(choice)); });
  return b;
}

// The route's fade: opacity 0 to 1 over 220 ms, easing out.
void fadeIn(Gtk::Widget& card) {
  // Set before the first tick, so the card does not flash at full opacity.
  card.set_opacity(0);
  auto start = std::make_shared<gint64>(0);
  // The start time sits behind a shared_ptr because the callback must remember it between frames
  // and a lambda that is not mutable cannot change its own copies. The card may be held by
  // reference since GTK drops a widget's tick callbacks with the widget.
  card.add_tick_callback([start, &card](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    // The clock starts at the first frame drawn, so time spent on building and layout does not eat
    // into the fade.
    if (*start == 0) *start = now;
    // Frame times are in microseconds: 110000 after the start is 110 ms, so t is 0.5 and the
    // opacity 1 - 0.5^3 = 0.875. At t = 1 the callback returns false, which removes it.
    const double t = std::min(1.0, static_cast<double>(now - *start) / 1000.0 / kFadeMs);
    card.set_opacity(1 - std::pow(1 - t, 3));
    return t < 1;
  });
}

}  // namespace

ModalLayer* openChatListActionMenu() { return openLayer(); }

// The options come by value, so the callbacks live in the coroutine's frame and can still be
// called after the wait.
platform::Task<void> showChatListActionMenu(Gtk::Widget* context, ChatListActionMenuOptions menu) {
  ensureHomeStyles();
  auto* host = AppOverlayHost::of(context);
  // Used without a host, or before the host is laid out: a GTK widget with no allocation yet
  // reports a width of 1.
  double width = 360, height = 640;
  if (host && host->get_allocated_width() > 1) {
    width = host->get_allocated_width();
    height = host->get_allocated_height();
  }
  const MenuPoint at = chatListMenuOrigin(menu.anchor, width, height, 0, 0);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  card->set_name("ChatListActionCard");
  card->get_style_context()->add_class("chat-list-card");
  // Start alignment on both axes turns the margins below into the card's position; with any other
  // alignment they would only shift it.
  card->set_halign(Gtk::ALIGN_START);
  card->set_valign(Gtk::ALIGN_START);
  card->set_margin_start(static_cast<int>(std::lround(at.x)));
  card->set_margin_top(static_cast<int>(std::lround(at.y)));
  card->set_size_request(static_cast<int>(kChatListMenuWidth), -1);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  header->set_name("ChatListActionHeader");
  header->get_style_context()->add_class("chat-list-card-header");
  if (menu.avatar) {
    auto* glow = Gtk::make_managed<Gtk::Box>();
    glow->get_style_context()->add_class("chat-list-card-glow");
    glow->set_valign(Gtk::ALIGN_CENTER);
    glow->pack_start(*menu.avatar, Gtk::PACK_SHRINK);
    header->pack_start(*glow, Gtk::PACK_SHRINK);
  }
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  texts->set_valign(Gtk::ALIGN_CENTER);
  texts->pack_start(*textLabel(menu.title, "chat-list-card-title"), Gtk::PACK_SHRINK);
  const std::string subtitle = trimmed(menu.subtitle);
  if (!subtitle.empty()) texts->pack_start(*textLabel(subtitle, "chat-list-card-subtitle"), Gtk::PACK_SHRINK);
  header->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*header, Gtk::PACK_SHRINK);

  auto* tiles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  // Two tiles get equal widths whatever their labels; a lone tile fills the row.
  tiles->set_homogeneous(true);
  tiles->set_margin_start(14);
  tiles->set_margin_end(14);
  tiles->set_margin_top(14);
  tiles->set_margin_bottom(14);
  tiles->pack_start(*tile("edit-clear-all-symbolic", menu.emptyLabel, false, kEmpty), Gtk::PACK_EXPAND_WIDGET);
  // The callback itself decides whether the tile exists, so a caller forbids deletion by leaving
  // it out.
  if (menu.onDelete)
    tiles->pack_start(*tile("user-trash-full-symbolic", menu.deleteLabel, true, kDelete), Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*tiles, Gtk::PACK_SHRINK);
  card->show_all();
  fadeIn(*card);

  auto open = ModalLayer::open(host, card, "chat-list-barrier", true);
  // Recorded before the wait, because the code after the co_await runs only once the card has
  // closed.
  openLayer() = ModalLayer::top();
  const std::any picked = co_await std::move(open);
  // Cleared before the action runs: an action that opened another card would otherwise have that
  // card's layer wiped from the slot.
  openLayer() = nullptr;
  // The card is gone before the action opens its own dialogs.
  const auto* choice = std::any_cast<std::string>(&picked);
  // A card closed without a tile gives a result that holds no string; the pointer form of any_cast
  // then returns null instead of throwing.
  if (!choice) co_return;
  // The empty tile is built even when its callback is missing, so the callback is tested here;
  // calling an empty std::function would throw.
  if (*choice == kEmpty && menu.onEmpty) menu.onEmpty();
  else if (*choice == kDelete && menu.onDelete) menu.onDelete();
}

}  // namespace vantrel
