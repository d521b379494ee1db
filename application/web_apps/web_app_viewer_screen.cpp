/*
 * Shows one web app, with the page or an error card in a stack and a progress line and the
 * floating controls laid over it. The web surface reports loading, failure and history through
 * callbacks, the screen stores the state and hands it to the controls with pushInputs(), and the
 * controls call back into the screen's actions. Block rules and switches reach the surface before
 * load(), at opening and on each toggle. Back keys are caught on the toplevel window, so they are
 * hooked up again when the widget moves.
 */
#include "application/web_apps/web_app_viewer_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cmath>
#include <memory>

#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/web_apps/web_app_block_rules_store.h"
#include "application/l10n/web_app_texts.h"
#include "application/web_apps/web_app_flying_controls.h"
#include "application/web_apps/web_app_icon_view.h"
#include "application/web_apps/web_app_web_surface.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "platform/async/main_context.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

using T = WebAppText;
std::string tx(T t) { return webAppText(t); }

constexpr unsigned kTopColour = 0xF7F4F8;
constexpr guint kMouseBackButton = 8;

void ensureViewerStyles() {
  installStyleSheetOnce(R"css(
    .web-app-viewer { background-color: #F7F4F8; }
    .web-app-card { background-image: linear-gradient(135deg, #F7F4F8, #EDE9FF 55%, #FDEAF2); }
    .web-app-card-title { font-size: 24px; font-weight: 700; color: #2A2540; }
    .web-app-card-message { font-size: 14px; color: #5B5670; }
    .web-app-sheet-title { font-size: 20px; font-weight: 700; }
    .web-app-rule { border-radius: 17px; padding: 8px; }
    .web-app-rule.domain { background-color: rgba(243, 143, 182, 0.07); }
    .web-app-rule.selector { background-color: rgba(124, 111, 240, 0.07); }
    .web-app-rule-title { font-weight: 700; }
    .web-app-rule.domain > image { color: #F38FB6; }
    .web-app-rule.selector > image { color: #7C6FF0; }
    .web-app-sheet-icon { color: #7C6FF0; }
  )css");
}

Gtk::Image* icon(const char* glyph, int px) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  i->set_from_icon_name(webAppGlyphIconName(glyph), Gtk::ICON_SIZE_BUTTON);
  i->set_pixel_size(px);
  return i;
}

// The sheet's list and its rebuild, shared by its buttons while it is open.
struct BlockedItemsSheet {
  std::string webAppId, webAppName;
  std::vector<WebAppBlockRule> rules;
  // Both widgets belong to the sheet's widget tree; the builder in showBlockedItems() sets them
  // before the first rebuild(), which uses them unchecked.
  Gtk::Box* body = nullptr;
  Gtk::Button* clearAll = nullptr;
  std::function<void(const std::vector<WebAppBlockRule>&)> onChanged;
  void rebuild();
};

// Fills `body` afresh from `rules`, with a note in place of an empty list. It has to run after
// each change of `rules`, since rows are not updated singly.
void BlockedItemsSheet::rebuild() {
  for (auto* c : body->get_children()) {
    body->remove(*c);
    Glib::signal_idle().connect_once([c] { delete c; });
  }
  clearAll->set_visible(!rules.empty());
  if (rules.empty()) {
    auto* empty = new Gtk::Label(tx(T::noBlockedItems));
    empty->set_line_wrap(true);
    empty->set_justify(Gtk::JUSTIFY_CENTER);
    empty->set_vexpand(true);
    body->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
    empty->show();
    return;
  }
  auto* list = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  for (const auto& r : rules) {
    const bool domain = r.type == WebAppBlockRuleType::domain;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("web-app-rule");
    row->get_style_context()->add_class(domain ? "domain" : "selector");
    row->pack_start(*icon(domain ? "public_off" : "hide_image", 22), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(r.label);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("web-app-rule-title");
    auto* sub = Gtk::make_managed<Gtk::Label>(domain ? tx(T::blockedDomain) : tx(T::blockedElement));
    sub->set_xalign(0);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* unblock = Gtk::make_managed<Gtk::Button>();
    unblock->add(*icon("undo", 20));
    unblock->set_relief(Gtk::RELIEF_NONE);
    unblock->set_tooltip_text(tx(T::unblock));
    // The id is copied because `r` refers into `rules`, which this handler replaces with the list
    // the store returns. The screen is told before the rows are rebuilt.
    unblock->signal_clicked().connect([this, id = r.id] {
      rules = WebAppBlockRulesStore::remove(id, webAppId);
      if (onChanged) onChanged(rules);
      rebuild();
    });
    row->pack_end(*unblock, Gtk::PACK_SHRINK);
    list->pack_start(*row, Gtk::PACK_SHRINK);
  }
  auto* scroller = new Gtk::ScrolledWindow();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*Gtk::manage(list));
  scroller->set_vexpand(true);
  body->pack_start(*Gtk::manage(scroller), Gtk::PACK_EXPAND_WIDGET);
  body->show_all();
}

}  // namespace

WebAppViewerScreen::WebAppViewerScreen(const AppPage& page) {
  ensureViewerStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("web-app-viewer");
  // Parsing with exceptions off turns bad text into a discarded value; that and any JSON that is
  // not an object are read as an empty object.
  const auto parsed = nlohmann::json::parse(page.arg, nullptr, false);
  entry_ = WebAppEntry::fromJson(parsed.is_object() ? parsed : nlohmann::json::object());
  current_ = entry_.url;

  // The page, or the card where it cannot be shown.
  surface_ = Gtk::make_managed<WebAppWebSurface>(appProviderContainer().read(signedInUserIdProvider));
  surface_->onLoading = [this](bool on) { setLoading(on); };
  surface_->onFailed = [this] {
    setLoading(false);
    body_.set_visible_child("card");
  };
  // This ends in pushInputs(), which uses controls_ unchecked, so load() has to wait until the
  // controls exist further down.
  surface_->onCanGoBack = [this](bool can) {
    canGoBack_ = can;
    pushInputs();
  };
  body_.add(*surface_, "page");
  card_.set_halign(Gtk::ALIGN_CENTER);
  card_.set_valign(Gtk::ALIGN_CENTER);
  card_.pack_start(*Gtk::make_managed<WebAppIcon>(entry_, 86), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(tx(T::cantReach));
  title->get_style_context()->add_class("web-app-card-title");
  title->set_justify(Gtk::JUSTIFY_CENTER);
  auto* message = Gtk::make_managed<Gtk::Label>(tx(T::checkConnection));
  message->get_style_context()->add_class("web-app-card-message");
  message->set_justify(Gtk::JUSTIFY_CENTER);
  message->set_line_wrap(true);
  card_.pack_start(*title, Gtk::PACK_SHRINK);
  card_.pack_start(*message, Gtk::PACK_SHRINK);
  auto* again = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  again->pack_start(*icon("refresh", 18), Gtk::PACK_SHRINK);
  again->pack_start(*Gtk::make_managed<Gtk::Label>(tx(T::tryAgain)), Gtk::PACK_SHRINK);
  tryAgain_.add(*again);
  tryAgain_.get_style_context()->add_class("suggested-action");
  tryAgain_.set_halign(Gtk::ALIGN_CENTER);
  // Trying again starts from the app's own address, not from the page that failed.
  tryAgain_.signal_clicked().connect([this] { goHome(); });
  card_.pack_start(tryAgain_, Gtk::PACK_SHRINK);
  auto* cardArea = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  cardArea->get_style_context()->add_class("web-app-card");
  cardArea->pack_start(card_, Gtk::PACK_EXPAND_WIDGET);
  body_.add(*cardArea, "card");
  column_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  add(column_);

  // The progress line under the top inset (none on the desktop).
  progress_.set_size_request(-1, 3);
  progress_.set_valign(Gtk::ALIGN_START);
  progress_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = progress_.get_allocated_width();
    // Time in ms over 1400, with the whole part dropped, runs from 0 to 1 every 1.4 s. The bar is
    // 0.4 w wide and travels 1.4 w: at w = 400 it starts at x = -160, is at 120 half-way and ends
    // at 400. Both ends lie outside the line, so the jump back is not seen.
    const double phase = std::fmod(g_get_monotonic_time() / 1000.0 / 1400.0, 1.0);
    cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.22);
    cr->paint();
    cr->set_source_rgb(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0);
    cr->rectangle((phase * 1.4 - 0.4) * w, 0, 0.4 * w, 3);
    cr->fill();
    return true;
  });
  add_overlay(progress_);
  set_overlay_pass_through(progress_, true);
  progressTick_ = progress_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    progress_.queue_draw();
    return true;
  });

  controls_ = Gtk::make_managed<WebAppFlyingControls>();
  add_overlay(*controls_);
  pushInputs();
  show_all();
  // A Gtk::Stack switches only to a child that is visible, so this has to follow show_all().
  body_.set_visible_child("page");

  // Opening: the rules first (they are in force before the first request), then the address.
  rules_ = WebAppBlockRulesStore::load(entry_.id);
  surface_->setPopupBlocking(popupBlocking_);
  surface_->setBlocking(rules_, adBlocking_);
  surface_->load(current_);
  // If the screen is not in a window yet, attachBack() connects nothing, and this signal calls it
  // again once it is.
  hierarchy_ = signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachBack(); });
  attachBack();
}

WebAppViewerScreen::~WebAppViewerScreen() {
  // The hierarchy handler holds a bare `this` and is cut first, so that taking the widgets apart
  // can't call attachBack() again. The window can outlive the screen, so its two handlers have to
  // go as well.
  hierarchy_.disconnect();
  keys_.disconnect();
  buttons_.disconnect();
  removeTickCallback(progress_, progressTick_);
}

bool WebAppViewerScreen::showingCard() const { return body_.get_visible_child_name() == "card"; }

// Hands over the complete set at each call, so it must follow every change of canGoBack_,
// popupBlocking_ or adBlocking_; otherwise the controls go on showing the old state.
void WebAppViewerScreen::pushInputs() {
  WebAppControlsInputs in;
  in.canGoBack = canGoBack_;
  in.back = [this] { surface_->goBack(); };
  in.home = [this] { goHome(); };
  in.exit = [this] { exit(); };
  in.popupBlocking = popupBlocking_;
  in.adBlocking = adBlocking_;
  in.togglePopups = [this] { togglePopupBlocking(); };
  in.toggleAds = [this] { toggleAdBlocking(); };
  in.blockedItems = [this] { showBlockedItems(); };
  in.backLabel = tx(T::back);
  in.homeLabel = tx(T::home);
  in.hideLabel = tx(T::hideControls);
  in.holdToExitLabel = tx(T::holdToExit);
  in.popupsLabel = tx(T::preventPopups);
  in.adsLabel = tx(T::blockAds);
  in.blockedItemsLabel = tx(T::blockedItems);
  controls_->setInputs(std::move(in));
}

void WebAppViewerScreen::setLoading(bool on) {
  loading_ = on;
  progress_.set_visible(on);
}

void WebAppViewerScreen::goHome() {
  current_ = entry_.url;
  // The card is left before load(), so a failure reported even during that call can still bring it
  // back.
  body_.set_visible_child("page");
  surface_->load(current_);
}

void WebAppViewerScreen::togglePopupBlocking() {
  popupBlocking_ = !popupBlocking_;
  // The surface gets the new setting before goHome() loads, so the fresh page is under it from the
  // start. The user leaves the page they had reached for the app's own address.
  surface_->setPopupBlocking(popupBlocking_);
  pushInputs();
  goHome();
}

void WebAppViewerScreen::toggleAdBlocking() {
  adBlocking_ = !adBlocking_;
  surface_->setBlocking(rules_, adBlocking_);
  pushInputs();
  goHome();
}

void WebAppViewerScreen::showBlockedItems() {
  if (!get_mapped()) return;
  auto sheet = std::make_shared<BlockedItemsSheet>();
  sheet->webAppId = entry_.id;
  sheet->webAppName = entry_.name;
  sheet->rules = rules_;
  // The sheet can outlive the screen, so the token is checked before anything of `this` is
  // touched. The new rules go to the surface without a reload, unlike the two switches.
  sheet->onChanged = [this, life = lifetime_.token()](const std::vector<WebAppBlockRule>& rules) {
    if (life.expired()) return;
    rules_ = rules;
    surface_->setBlocking(rules_, adBlocking_);
  };
  const int height = static_cast<int>(get_allocated_height() * 0.68);
  auto builder = [sheet, height]() -> Gtk::Widget* {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    content->set_size_request(-1, height);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* ruleIcon = icon("rule", 24);
    ruleIcon->get_style_context()->add_class("web-app-sheet-icon");
    header->pack_start(*ruleIcon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(tx(T::blockedItems));
    title->set_xalign(0);
    title->get_style_context()->add_class("web-app-sheet-title");
    auto* name = Gtk::make_managed<Gtk::Label>(sheet->webAppName);
    name->set_xalign(0);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    header->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    sheet->clearAll = Gtk::make_managed<Gtk::Button>(tx(T::clearAll));
    sheet->clearAll->set_relief(Gtk::RELIEF_NONE);
    // rebuild() alone decides whether this button shows. Without the flag, a show_all() on the
    // sheet would bring it back for an empty list.
    sheet->clearAll->set_no_show_all(true);
    // The shared pointer held here keeps the sheet's data alive as long as the button, and with it
    // the `this` used by the rows.
    sheet->clearAll->signal_clicked().connect([sheet] {
      WebAppBlockRulesStore::clear(sheet->webAppId);
      sheet->rules.clear();
      if (sheet->onChanged) sheet->onChanged(sheet->rules);
      sheet->rebuild();
    });
    header->pack_end(*sheet->clearAll, Gtk::PACK_SHRINK);
    content->pack_start(*header, Gtk::PACK_SHRINK);
    sheet->body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    content->pack_start(*sheet->body, Gtk::PACK_EXPAND_WIDGET);
    content->pack_end(*Gtk::make_managed<AppBottomSheetCancelButton>(tx(T::cancel),
                                                                     [] { closeAppBottomSheet(); }),
                      Gtk::PACK_SHRINK);
    sheet->rebuild();
    auto* surface = Gtk::make_managed<AppBottomSheetSurface>(
        *content, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
    surface->set_name("WebAppBlockedItemsSheet");
    return surface;
  };
  showAppBottomSheet(this, builder, AppBottomSheetStyle::picker).detach();
}

void WebAppViewerScreen::exit() {
  // The flag is not set back here, so a second request while the pop is waiting does nothing and
  // can't pop the page below.
  if (exiting_) return;
  exiting_ = true;
  // exit() can be called from a control inside this very screen, so the pop is left until after
  // the frame. The second function says whether the screen still exists and is the top route; if
  // another route has come on top by then, popping would remove the wrong one.
  platform::state::addPostFrameCallback(
      [] { popAppRoute(appNavigator()); },
      [this, life = lifetime_.token()] {
        const AppRoute* top = appNavigator().top();
        return !life.expired() && top && top->widget == this;
      });
}

void WebAppViewerScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Overlay::on_size_allocate(allocation);
  if (controls_) controls_->setScreen(allocation.get_width(), allocation.get_height());
}

void WebAppViewerScreen::attachBack() {
  // Dropping the old hooks first keeps one press from being handled twice, or by a window the
  // screen has left.
  keys_.disconnect();
  buttons_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  // Connected after the default handler, so the focused widget sees the key first and Escape
  // counts as Back only if nothing there used it. The mouse button is connected ahead of the
  // default handler.
  keys_ = window->signal_key_press_event().connect(sigc::mem_fun(*this, &WebAppViewerScreen::onKey), true);
  buttons_ = window->signal_button_press_event().connect(sigc::mem_fun(*this, &WebAppViewerScreen::onButton), false);
}

bool WebAppViewerScreen::onKey(GdkEventKey* event) {
  // The mask leaves out Caps Lock and Num Lock, so they don't stop a match, while Shift+Escape
  // does not count.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const bool back = (event->keyval == GDK_KEY_Escape && mods == 0) ||
                    ((event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_KP_Left) && mods == GDK_MOD1_MASK);
  const AppRoute* top = appNavigator().top();
  if (!back || !get_mapped() || !top || top->widget != this) return false;
  handleSystemBack();
  return true;
}

bool WebAppViewerScreen::onButton(GdkEventButton* event) {
  const AppRoute* top = appNavigator().top();
  // On a fast double click GDK sends an extra GDK_2BUTTON_PRESS besides the two plain presses;
  // counting only the plain ones gives two steps back, not three.
  if (event->type != GDK_BUTTON_PRESS || event->button != kMouseBackButton || !top || top->widget != this) return false;
  handleSystemBack();
  return true;
}

}  // namespace vantrel
