/*
 * Builds the settings page that shows what this device is and which clients the account has
 * active. The screen wraps one card in a scroller and the page scaffold. The card lays out its
 * header and a skeleton at once, then starts two independent coroutines, one for the device
 * snapshot and one for the client list. Each awaits through life_, builds its widgets once its
 * data is in, shows them itself and sets its ready flag last. Taps on the copyable rows end in
 * copy(), which fills the clipboard and shows a toast.
 */
#include "application/screens/settings/this_device/settings_this_device_screen.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/session/session_state.h"
#include "application/core/settings/this_device_rules.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The @app_ colours are looked up by name and are not defined in this sheet, so another sheet has
// to provide them. The class names below must match the add_class calls in this file.
void installThisDeviceStyles() {
  installStyleSheetOnce(R"css(
    .this-device-card { border-radius: 24px; border: 1px solid alpha(#7C6FF0, 0.22); padding: 16px;
                        background-image: linear-gradient(135deg, @app_surface, @app_tint);
                        box-shadow: 0 4px 14px alpha(#7C6FF0, 0.16); }
    .this-device-icon { background-color: @app_surface; border-radius: 14px; min-width: 44px; min-height: 44px; color: @app_primary; }
    .this-device-title { font-weight: 700; font-size: 15px; color: @app_ink; }
    .this-device-label { font-size: 12px; color: @app_muted; }
    .this-device-metric { background-color: alpha(@app_surface, 0.7); border-radius: 16px; padding: 10px; min-height: 54px; }
    .this-device-mono { font-family: monospace; font-weight: 700; font-size: 11.5px; color: mix(@app_ink, @app_muted, 0.25); }
    .this-device-strip { background-color: alpha(@app_surface, 0.8); border-radius: 14px; padding: 10px 12px; }
    .this-device-panel { background-color: alpha(@app_surface, 0.7); border-radius: 18px; padding: 10px 12px; }
    .this-device-dot { background-color: #22C55E; border-radius: 4px; min-width: 8px; min-height: 8px; }
    .this-device-count { background-color: alpha(#7C6FF0, 0.14); color: #7C6FF0; border-radius: 9px; padding: 0 7px; font-weight: 700; font-size: 11px; }
    .this-device-link { color: #7C6FF0; font-weight: 700; }
  )css");
}

// Takes the platform name from DeviceInfo. A name outside the list gets the plain display icon.
const char* platformIcon(const std::string& platform) {
  if (platform == "windows" || platform == "linux") return "computer-symbolic";
  if (platform == "macos") return "computer-symbolic";
  if (platform == "ubuntouch" || platform == "android" || platform == "ios") return "phone-symbolic";
  return "video-display-symbolic";
}

// Takes the kind that clientLabelKind() derives from a client's label, and differs from
// platformIcon: "windows" gives the display here but the computer there, and an unknown kind falls
// back to the computer.
const char* kindIcon(const std::string& kind) {
  if (kind == "windows") return "video-display-symbolic";
  if (kind == "phone" || kind == "android" || kind == "ios") return "phone-symbolic";
  return "computer-symbolic";
}

Gtk::Label* label(const std::string& text, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class(cls);
  l->set_xalign(0);
  // The ellipsis lets a long text shrink below its natural width. The page does not scroll
  // sideways, so a label without it would force the window wider.
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  return l;
}

Gtk::Image* icon(const char* name, int size = 18) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  i->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
  // The pixel size overrides the button size named above, which set_from_icon_name requires
  // anyway.
  i->set_pixel_size(size);
  return i;
}

// A row that copies `text` on a tap.
Gtk::Widget* copyRow(Gtk::Widget& lead, const std::string& text, const char* cls, std::function<void()> onTap) {
  // A Gtk::Box has no window of its own to receive button events, so an event box wraps the row.
  // Its window is kept invisible so that the card's background still shows through.
  auto* tap = Gtk::make_managed<Gtk::EventBox>();
  tap->set_visible_window(false);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  // A null class leaves the row unstyled, as the client rows want it; the primary line passes the
  // strip style.
  if (cls) row->get_style_context()->add_class(cls);
  row->pack_start(lead, Gtk::PACK_SHRINK);
  row->pack_start(*label(text, "this-device-mono"), Gtk::PACK_EXPAND_WIDGET);
  row->pack_end(*icon("edit-copy-symbolic", 16), Gtk::PACK_SHRINK);
  tap->add(*row);
  // The callback is moved into the handler and lives as long as the connection, so whatever it
  // captures must stay valid for as long as the row can be tapped. Only the primary button copies,
  // but a release of any button counts as handled and goes no further up.
  tap->signal_button_release_event().connect([onTap = std::move(onTap)](GdkEventButton* e) {
    if (e->button == 1) onTap();
    return true;
  });
  return tap;
}

}  // namespace

SettingsThisDeviceCard::SettingsThisDeviceCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  installThisDeviceStyles();
  get_style_context()->add_class("this-device-card");
  const bool hu = AppLocalizations::of().isHungarian();
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  // The platform name is available synchronously, so the icon is right from the first frame and
  // does not wait for detect().
  auto* tile = icon(platformIcon(DeviceInfo::platformName(isUbuntuTouchSession())), 22);
  tile->get_style_context()->add_class("this-device-icon");
  header->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  texts->pack_start(*label(tr(hu, "This device", "Ez az eszköz"), "this-device-title"), Gtk::PACK_SHRINK);
  // Stands in until loadSnapshot() sets the real text, so deviceLabel() returns this ellipsis
  // before then. The label is a member and not made by label(), because the snapshot has to reach
  // it later.
  deviceLabel_.set_text("…");
  deviceLabel_.get_style_context()->add_class("this-device-label");
  deviceLabel_.set_xalign(0);
  deviceLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(deviceLabel_, Gtk::PACK_SHRINK);
  header->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*header, Gtk::PACK_SHRINK);
  // The skeleton until the snapshot is in.
  auto* skeleton = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  skeleton->set_homogeneous(true);
  for (int i = 0; i < 3; ++i) {
    auto* blank = Gtk::make_managed<Gtk::Box>();
    blank->get_style_context()->add_class("this-device-metric");
    // The same height as the real tiles, with the same spacing and equal widths, so the panels
    // below do not jump when the skeleton is replaced.
    blank->set_size_request(-1, 74);
    skeleton->pack_start(*blank, Gtk::PACK_EXPAND_WIDGET);
  }
  metrics_.pack_start(*skeleton, Gtk::PACK_SHRINK);
  pack_start(metrics_, Gtk::PACK_SHRINK);
  clientsPanel_.get_style_context()->add_class("this-device-panel");
  pack_start(clientsPanel_, Gtk::PACK_SHRINK);
  // Shows only what has been added so far. Widgets that the two loads add later need their own
  // show_all().
  show_all();
  // Neither load waits for the other, so the metrics and the client panel can fill in either
  // order.
  loadSnapshot().detach();
  loadClients().detach();
}

// Awaits the device info and then the version label, and reads screen and memory synchronously
// after both. The widgets are touched only after the last await, so the skeleton stays whole until
// everything can be swapped in one go.
platform::Task<void> SettingsThisDeviceCard::loadSnapshot() {
  auto detect = DeviceInfo::detect();
  auto info = co_await platform::guarded(life_, std::move(detect));
  auto version = resolveAppVersionLabel();
  const std::string versionLabel = co_await platform::guarded(life_, std::move(version));
  const bool hu = AppLocalizations::of().isHungarian();
  const std::string resolution = DeviceInfo::screenResolutionSync();
  const std::string detail = DeviceInfo::screenResolutionDetailSync();
  const auto memory = DeviceInfo::processMemoryRssBytes();
  deviceLabel_.set_text(info.deviceLabel);
  // get_children() returns a separate list, so removing from the box while looping over it does
  // not disturb the loop.
  for (auto* child : metrics_.get_children()) metrics_.remove(*child);
  auto* tiles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  tiles->set_homogeneous(true);
  // One tile each. An empty tooltip means none is set; only the screen tile can have one.
  struct Metric {
    const char* icon;
    std::string text;
    std::string tooltip;
  };
  // Missing values still give a tile: an empty resolution shows the word for screen, and an
  // unknown memory size shows a dash. The row therefore has three tiles in every case, like the
  // skeleton.
  for (const Metric& m : {Metric{"system-run-symbolic", tr(hu, "Version ", "Verzió ") + versionLabel, ""},
                          Metric{"video-display-symbolic", resolution.empty() ? tr(hu, "Screen", "Képernyő") : resolution, detail},
                          Metric{"drive-harddisk-symbolic", memory ? DeviceInfo::formatByteCount(*memory) : "—", ""}}) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    tile->get_style_context()->add_class("this-device-metric");
    tile->set_size_request(-1, 74);
    auto* i = icon(m.icon, 16);
    i->set_halign(Gtk::ALIGN_START);
    tile->pack_start(*i, Gtk::PACK_SHRINK);
    auto* t = label(m.text, "this-device-mono");
    t->set_line_wrap(true);
    // The line limit works only on a label that both wraps and ellipsizes; label() has already set
    // the ellipsis. A longer text is cut at the end of its second line.
    t->set_lines(2);
    // Keeps the natural width to about one character, so a long text cannot widen its tile; the
    // width comes from the equal split of the row.
    t->set_max_width_chars(1);
    tile->pack_start(*t, Gtk::PACK_SHRINK);
    if (!m.tooltip.empty()) tile->set_tooltip_text(m.tooltip);
    tiles->pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
  }
  metrics_.pack_start(*tiles, Gtk::PACK_SHRINK);
  primaryLine_ = primaryClientLine(versionLabel, info.platform, resolution);
  // The handler captures this copy, so a tap copies exactly the text that the strip shows.
  const std::string line = primaryLine_;
  metrics_.pack_start(*copyRow(*icon("security-high-symbolic", 16), line, "this-device-strip", [this, line] { copy(line); }),
                      Gtk::PACK_SHRINK);
  metrics_.show_all();
  // Set last: once it is true, deviceLabel() and primaryLine() return their loaded values and the
  // tiles are in place.
  snapshotReady_ = true;
}

// Asks for the account's clients, falls back to the session list if that fails, and then builds
// the whole panel. Without a signed-in user no request is made, and the panel holds just its
// heading and the link. It appends to clientsPanel_ without emptying it, so it is meant to run
// once per card.
platform::Task<void> SettingsThisDeviceCard::loadClients() {
  // This is a reference into the session state, which may change during an await. It is therefore
  // used only before the first one, to build the path.
  const auto& me = appProviderContainer().read(sessionProvider).me;
  std::vector<std::string> labels;
  if (me) {
    auto api = appProviderContainer().read(apiProvider);
    const std::string path = "/api/users/" + platform::http::pathSegment(me->id) + "/clients";
    bool fallback = false;
    try {
      auto request = api->http().get(path);
      auto answer = co_await platform::guarded(life_, std::move(request));
      labels = activeClientLabels(answer.data);
    } catch (const std::exception&) {
      // co_await is not allowed inside a catch handler, so the failure is only noted here and the
      // second request is made after the block.
      fallback = true;
    }
    if (fallback) {
      try {
        auto request = api->http().get("/api/auth/sessions");
        auto answer = co_await platform::guarded(life_, std::move(request));
        labels = sessionClientLabels(answer.data);
      } catch (const std::exception&) {
        labels.clear();  // an empty panel; no error is shown
      }
    }
  }
  clients_ = labels;
  const bool hu = AppLocalizations::of().isHungarian();
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  head->set_margin_bottom(6);
  auto* dot = Gtk::make_managed<Gtk::Box>();
  dot->get_style_context()->add_class("this-device-dot");
  dot->set_valign(Gtk::ALIGN_CENTER);
  dot->set_size_request(8, 8);
  head->pack_start(*dot, Gtk::PACK_SHRINK);
  head->pack_start(*label(tr(hu, "Active clients", "Aktív kliensek"), "this-device-title"), Gtk::PACK_EXPAND_WIDGET);
  // No badge at zero; with three clients it reads "3".
  if (!clients_.empty()) head->pack_end(*label(std::to_string(clients_.size()), "this-device-count"), Gtk::PACK_SHRINK);
  clientsPanel_.pack_start(*head, Gtk::PACK_SHRINK);
  for (const auto& c : clients_) {
    // A separator goes before each client, so the first one also divides the heading from the
    // list.
    clientsPanel_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    // The label is captured by value, so the handler does not depend on clients_.
    auto* row = copyRow(*icon(kindIcon(clientLabelKind(c)), 16), c, nullptr, [this, c] { copy(c); });
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    clientsPanel_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  auto* link = Gtk::make_managed<Gtk::EventBox>();
  link->set_visible_window(false);
  auto* linkRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  linkRow->set_margin_top(8);
  linkRow->pack_start(*icon("system-users-symbolic", 16), Gtk::PACK_SHRINK);
  linkRow->pack_start(*label(tr(hu, "Manage signed-in devices", "Bejelentkezett eszközök kezelése"), "this-device-link"),
                      Gtk::PACK_EXPAND_WIDGET);
  linkRow->pack_end(*icon("go-next-symbolic", 16), Gtk::PACK_SHRINK);
  link->add(*linkRow);
  link->signal_button_release_event().connect([](GdkEventButton* e) {
    if (e->button == 1) pushAppPage(appNavigator(), AppPage{"SessionsScreen", {}}).detach();
    return true;
  });
  clientsPanel_.pack_start(*link, Gtk::PACK_SHRINK);
  clientsPanel_.show_all();
  // Also set when both requests failed or nobody is signed in, so an empty clients() after this
  // does not tell those cases from an account without active clients.
  clientsLoaded_ = true;
}

// Shared by the primary line and the client rows, so the toast's wording has to fit both.
void SettingsThisDeviceCard::copy(const std::string& text) {
  Gtk::Clipboard::get()->set_text(text);
  AppToast::success(this, AppLocalizations::of().isHungarian() ? "Kliens címke másolva" : "Client label copied");
}

SettingsThisDeviceScreen::SettingsThisDeviceScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name(std::string(kPageType));
  const bool hu = AppLocalizations::of().isHungarian();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);
  // The column owns the managed card; card_ is a plain pointer for card() and is valid while the
  // card remains in the page.
  card_ = Gtk::make_managed<SettingsThisDeviceCard>();
  column->pack_start(*card_, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Content is never scrolled sideways and has to fit the width; the vertical bar appears only
  // when the card is taller than the page.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(tr(hu, "This device", "Ez az eszköz"), *scroller),
             Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
