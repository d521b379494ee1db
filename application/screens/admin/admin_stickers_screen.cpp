/*
 * Lets an admin manage sticker packs: it lists the packs from stickerPacksProvider and creates,
 * fills, renames and deletes them, or deletes selected stickers across packs, through API
 * requests. show() turns the provider's state into widgets, and sync() fits the title, buttons and
 * tile markers to selection_, selecting_ and busy_. Tiles hold no selection state; they call
 * toggleSelect() and ask the page when they paint. A change runs as a coroutine that asks the
 * user, checks busy_ again, sends through runAdminChange() and on success calls changed(), which
 * invalidates the provider and so leads back to show().
 */
#include "application/screens/admin/admin_stickers_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/chat/emoji/sticker_order.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_io.h"
#include "application/core/data/stats_providers.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_busy_change.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "application/widgets/stickers/sticker_image_view.h"
#include "platform/async/errors.h"
#include "platform/http/request.h"

namespace vantrel {

namespace admin_stickers_screen {

std::string stickersPick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Light backgrounds, paired by index with the darker colours below. Packs take them by position
// modulo 5, so the sixth pack (i = 5) gets the first pair again. Both arrays and that modulus must
// change together.
constexpr unsigned kPackTints[5] = {0xEDE9FF, 0xE6F7F2, 0xFDEAF2, 0xFFF3E0, 0xE8F2FE};
constexpr unsigned kPackInks[5] = {0x7C6FF0, 0x3FAF98, 0xD9668F, 0xD9922E, 0x4E8FD6};
constexpr int kStickerTileSide = 76;

void installStickerAdminStyles() {
  installStyleSheetOnce(R"css(
    .sticker-admin-hero { border-radius: 20px; padding: 16px; }
    .sticker-admin-hero-title { font-size: 16px; font-weight: 700; }
    .sticker-admin-muted { color: alpha(@theme_fg_color, 0.6); }
    .sticker-admin-pack-name { font-weight: 700; }
    .sticker-admin-pill { font-size: 11px; font-weight: 700; border-radius: 9px; padding: 1px 8px; }
    .sticker-admin-tile { border-radius: 12px; background-color: alpha(currentColor, 0.04); }
    .sticker-admin-danger { color: #E53935; }
  )css");
}

// One picker for the whole process, created on first use. pickStickerFiles() tests it before each
// use and opens the native chooser when it is empty.
AdminStickerFilePicker& stickerPickerOverride() {
  static AdminStickerFilePicker picker;
  return picker;
}

std::string stickersHex(unsigned rgb) {
  // Room for "#", six digits and the closing null. The mask below drops anything above 24 bits, so
  // the text fits exactly: 0x7C6FF0 becomes "#7C6FF0".
  char buf[8];
  g_snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
  return buf;
}

void stickersTint(Gtk::Widget& w, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  // A provider added to one widget's style context styles that widget alone, not its children or
  // the rest of the screen. That is why callers can use a bare selector such as "box" or "label"
  // without recolouring other widgets.
  w.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Button* stickersBarButton(const char* icon, const std::string& tooltip, const char* name) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b->set_tooltip_text(tooltip);
  b->set_name(name);
  return b;
}

// The picked files as upload parts, in pick order; a path that is no readable local file is
// left out.
platform::http::MultipartBody stickerUploadParts(const std::vector<std::string>& paths) {
  platform::http::MultipartBody body;
  for (const auto& p : paths) {
    std::error_code ec;
    // The error_code overload reports a path that cannot be examined as false instead of throwing,
    // so one bad path does not lose the other files.
    if (p.empty() || !std::filesystem::is_regular_file(p, ec)) continue;
    const std::string name = std::filesystem::path(p).filename().string();
    // The part carries the path and leaves its inline value empty. createPack() does the opposite
    // for the pack's name, which is a value without a file.
    body.parts.push_back({"files", name, adminStickerContentType(name), {}, p});
  }
  return body;
}

// Counts only parts that have a file name, so a plain form field such as the pack's name does not
// count as an upload. Callers send nothing when the result is 0.
std::size_t stickerFileCount(const platform::http::MultipartBody& body) {
  return static_cast<std::size_t>(std::count_if(body.parts.begin(), body.parts.end(),
                                                [](const auto& p) { return !p.fileName.empty(); }));
}

std::string stickersQuoted(const std::string& s) { return "\"" + s + "\""; }

// The answer's body into `out` (a local of the awaiting page's coroutine).
platform::Task<void> answerInto(platform::Task<platform::http::Response> request, nlohmann::json& out) {
  // runAdminChange() is awaited only for a failure, so the body has to leave through `out`. If
  // awaiting the request throws, `out` keeps the value it had.
  auto r = co_await std::move(request);
  out = std::move(r.data);
}

// Each pack's stickers deleted by one request, strictly one after another; `total` counts what
// the server says it deleted. A failure ends the run there.
platform::Task<void> deleteGroups(std::shared_ptr<ApiClient> api, std::vector<AdminStickerGroup> groups, std::size_t& total) {
  for (const auto& g : groups) {
    auto post = api->http().post("/api/stickers/packs/" + platform::http::pathSegment(g.packId) + "/stickers/delete",
                                 nlohmann::json{{"files", g.files}});
    const auto r = co_await std::move(post);
    // An answer without a "deleted" array adds nothing and does not stop the run. With 3 and then
    // 2 names returned for two packs, `total` ends at 5. It is the caller's variable and must live
    // until the task is done.
    if (r.data.is_object() && r.data.contains("deleted") && r.data["deleted"].is_array()) total += r.data["deleted"].size();
  }
}

}  // namespace admin_stickers_screen

using namespace admin_stickers_screen;

// Builds the key used for both the selection and the tile map. groupAdminStickerSelection() splits
// it again and deletePack() matches its front part, so the separator has to be the same in all
// three places.
std::string adminStickerKey(const std::string& packId, const std::string& file) { return packId + "::" + file; }

// Turns the flat selection into one group per pack, with packs and files in the order they were
// first met. For example "a::x.png", "b::y.png", "a::z.png" give a with x.png and z.png, then b
// with y.png. deleteGroups() then needs one request per pack rather than one per sticker.
std::vector<AdminStickerGroup> groupAdminStickerSelection(const std::vector<std::string>& keys) {
  std::vector<AdminStickerGroup> groups;
  for (const auto& key : keys) {
    const auto at = key.find("::");
    // A key without a separator, or with nothing before it, names no pack to send a request to and
    // is left out.
    if (at == std::string::npos || at == 0) continue;
    // The split is at the first separator, so later ones stay in the file name: "a::b::c.png"
    // gives pack "a" and file "b::c.png".
    const std::string pack = key.substr(0, at), file = key.substr(at + 2);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const AdminStickerGroup& g) { return g.packId == pack; });
    if (it == groups.end()) groups.push_back({pack, {file}});
    else it->files.push_back(file);
  }
  return groups;
}

// Picks the type from the text after the last dot, ignoring case: "Cat.PNG" has its dot at 3,
// leaves "PNG", is lowered to "png" and gives image/png. A name without a dot, or with another
// ending, falls through to the general binary type.
std::string adminStickerContentType(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  std::string ext = dot == std::string::npos ? "" : fileName.substr(dot + 1);
  // The ASCII version ignores the locale, so the comparison below gives the same result under
  // every language setting.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  return "application/octet-stream";
}

// Replaces the shared picker for the whole process, so it also affects pages that are already
// open, from their next pick on.
void setAdminStickerFilePickerForTesting(AdminStickerFilePicker picker) { stickerPickerOverride() = std::move(picker); }

// --- tile ---

AdminStickerTile::AdminStickerTile(AdminStickersScreen& page, std::shared_ptr<BubbleImageStore> store, StickerRef sticker)
    : page_(page), key_(adminStickerKey(sticker.packId, sticker.file)) {
  get_style_context()->add_class("sticker-admin-tile");
  set_name("sticker-admin-tile-" + key_);
  set_size_request(kStickerTileSide, kStickerTileSide);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* picture = Gtk::make_managed<StickerImageView>(std::move(store), sticker, kStickerTileSide - 12);
  picture->set_size_request(kStickerTileSide, kStickerTileSide);
  overlay->add(*picture);
  auto* marker = Gtk::make_managed<Gtk::DrawingArea>();
  marker->set_size_request(22, 22);
  marker->set_halign(Gtk::ALIGN_END);
  marker->set_valign(Gtk::ALIGN_START);
  marker->set_margin_top(4);
  marker->set_margin_end(4);
  // The marker asks the page at each paint instead of keeping a copy of the state. A change of
  // selection therefore needs a repaint, which sync() queues for every tile.
  marker->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool on = page_.selected(key_);
    // Outside selection mode an unselected sticker shows no marker; in selection mode it gets the
    // empty ring drawn further down.
    if (!on && !page_.selecting()) return true;
    // Radius 10 around the centre of a 22 by 22 area leaves one pixel free on each side. The 1.5
    // wide ring reaches 10.75 from the centre and so is not cut off.
    cr->arc(11, 11, 10, 0, 2 * G_PI);
    if (on) {
      cr->set_source_rgb(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(2);
      cr->move_to(6.5, 11.5);
      cr->line_to(9.8, 14.5);
      cr->line_to(15.5, 7.8);
      cr->stroke();
    } else {
      cr->set_source_rgb(1, 1, 1);
      // Keeps the circle as the current path so that the stroke below can outline it; a plain
      // fill() would clear it.
      cr->fill_preserve();
      cr->set_source_rgb(0.62, 0.62, 0.66);
      cr->set_line_width(1.5);
      cr->stroke();
    }
    return true;
  });
  overlay->add_overlay(*marker);
  add(*overlay);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // The handlers below outlive the constructor's parameter, so they capture copies of both
  // strings.
  const auto packId = sticker.packId, file = sticker.file;
  // A tap toggles the sticker (and starts selecting); so does a long press, whose release is
  // then no tap.
  signal_button_press_event().connect([this](GdkEventButton*) {
    // Each press starts afresh, so a mark left by a long press without a release here cannot
    // swallow the next tap. Returning false lets the press travel on.
    longPressed_ = false;
    return false;
  }, false);
  signal_button_release_event().connect([this, packId, file](GdkEventButton* e) {
    if (e->button != 1) return false;
    // Reads and clears the mark in one step. After a long press it is true, and the toggle is
    // skipped, since a second one would undo the first.
    if (!std::exchange(longPressed_, false)) page_.toggleSelect(packId, file);
    return true;
  });
  longPress_ = Gtk::GestureLongPress::create(*this);
  longPress_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  longPress_->signal_pressed().connect([this, packId, file](double, double) {
    // Set while the button is still down, so the release that follows finds it.
    longPressed_ = true;
    page_.toggleSelect(packId, file);
  });
}

AdminStickerTile::~AdminStickerTile() = default;

// --- page ---

AdminStickersScreen::AdminStickersScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), store_(stickerImageStore()) {
  installStickerAdminStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = stickersPick(hu, "Manage stickers", "Matricák kezelése");
  // On the dash page the constructor ends here and the scaffold, bar buttons and listener are not
  // made. sync() and show() return early on dash_ for that reason.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  // The stack has three named children, "loading", "failed" and "packs", and show() picks one of
  // them by the provider's state. This one is added first and is what the page starts with.
  body_.add(*loader, "loading");
  failure_ = Gtk::make_managed<Gtk::Label>();
  failure_->set_line_wrap(true);
  failure_->set_justify(Gtk::JUSTIFY_CENTER);
  failure_->set_margin_start(24);
  failure_->set_margin_end(24);
  failure_->get_style_context()->add_class("sticker-admin-muted");
  body_.add(*failure_, "failed");
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(12);
  list_.set_margin_bottom(32);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(list_);
  auto* refresher = Gtk::make_managed<VantrelRefreshIndicator>([this]() -> platform::Task<void> {
    // Pulling to refresh only marks the packs as stale and finishes at once. The new packs arrive
    // through the listener set up at the end of the constructor.
    scope_.container().invalidate(stickerPacksProvider);
    co_return;
  }, *scroller);
  body_.add(*refresher, "packs");
  scaffold_ = Gtk::make_managed<SettingsPageScaffold>(title, body_);
  cancel_ = stickersBarButton("window-close-symbolic", stickersPick(hu, "Cancel", "Mégse"), "sticker-admin-cancel");
  cancel_->signal_clicked().connect([this] {
    if (!busy_) exitSelection();
  });
  deleteSelected_ = stickersBarButton("user-trash-symbolic", stickersPick(hu, "Delete stickers", "Matricák törlése"), "sticker-admin-delete");
  deleteSelected_->signal_clicked().connect([this] { deleteSelected().detach(); });
  select_ = stickersBarButton("selection-mode-symbolic", stickersPick(hu, "Select", "Kijelölés"), "sticker-admin-select");
  select_->signal_clicked().connect([this] {
    // Starts with nothing selected, so the title reads "0 selected" and the delete button stays
    // insensitive until a sticker is tapped.
    selecting_ = true;
    sync();
  });
  scaffold_->addBarAction(*cancel_);
  scaffold_->addBarAction(*deleteSelected_);
  scaffold_->addBarAction(*select_);
  pack_start(*scaffold_, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
  // From here on a show_all() on a parent leaves these buttons alone, so the visibility chosen by
  // sync() holds. It comes after the page's own show_all(), which still reaches the buttons and
  // their icons.
  for (auto* b : {cancel_, deleteSelected_, select_}) b->set_no_show_all(true);
  scope_.listen(stickerPacksProvider, [this](const auto*, const auto&) { show(); }, false);
  // Draws the state the provider has right now; the listener above serves the changes that come
  // later.
  show();
}

AdminStickersScreen::~AdminStickersScreen() = default;

// A linear search is needed because the selection is a vector, which keeps the order in which
// stickers were picked.
bool AdminStickersScreen::selected(const std::string& key) const {
  return std::find(selection_.begin(), selection_.end(), key) != selection_.end();
}

std::string AdminStickersScreen::title() const { return scaffold_ ? std::string(scaffold_->titleLabel().get_text()) : ""; }

// Null for a pack that is not on show. The pointer is good only until show() next rebuilds the
// list, which deletes the old menus.
Gtk::MenuButton* AdminStickersScreen::packMenu(const std::string& packId) const {
  const auto it = menus_.find(packId);
  return it == menus_.end() ? nullptr : it->second;
}

// Looks the tile up by its joined key, with null for an unknown sticker. As with the menus, a
// rebuild in show() ends the life of the returned tile.
AdminStickerTile* AdminStickersScreen::tile(const std::string& packId, const std::string& file) const {
  const auto it = tiles_.find(adminStickerKey(packId, file));
  return it == tiles_.end() ? nullptr : it->second;
}

std::vector<std::string> AdminStickersScreen::packNames() const { return packNames_; }

// Adds the sticker if it is missing and removes it if it is present, so a key is in the selection
// at most once. Adding turns selection mode on, and removing the last key turns it off: with one
// sticker selected, tapping it again brings back the normal title and buttons.
void AdminStickersScreen::toggleSelect(const std::string& packId, const std::string& file) {
  const std::string key = adminStickerKey(packId, file);
  if (const auto it = std::find(selection_.begin(), selection_.end(), key); it != selection_.end()) {
    selection_.erase(it);
    if (selection_.empty()) selecting_ = false;
  } else {
    selection_.push_back(key);
    selecting_ = true;
  }
  sync();
}

void AdminStickersScreen::exitSelection() {
  selection_.clear();
  selecting_ = false;
  sync();
}

// The bar, the title and the controls by the selection and the busy mark.
void AdminStickersScreen::sync() {
  if (dash_) return;
  const bool hu = hu_;
  scaffold_->setTitle(selecting_ ? std::to_string(selection_.size()) + stickersPick(hu, " selected", " kijelölve")
                                 : stickersPick(hu, "Manage stickers", "Matricák kezelése"));
  select_->set_visible(!selecting_);
  deleteSelected_->set_visible(selecting_);
  cancel_->set_visible(selecting_);
  // An empty selection has to be checked too, as the select button enters the mode before anything
  // is picked.
  deleteSelected_->set_sensitive(!busy_ && !selection_.empty());
  cancel_->set_sensitive(!busy_);
  // This button is made by show() together with the list, so it is still null while the page is
  // loading or has failed.
  if (newPack_) newPack_->set_sensitive(!busy_ && !selecting_);
  // Pack actions are blocked during a selection as well as during a running change, and so is the
  // button for a new pack.
  for (auto& [id, menu] : menus_) menu->set_sensitive(!busy_ && !selecting_);
  // Tiles are not told what changed; the repaint makes each one ask the page again.
  for (auto& [key, t] : tiles_) t->queue_draw();
}

// Runs at construction and whenever the provider changes. It switches the stack to loading, failed
// or packs, and for packs it rebuilds the whole list unless the same content is already on show.
// The selection is left as it is, because it holds keys and not widgets.
void AdminStickersScreen::show() {
  if (dash_) return;
  const auto& v = scope_.read(stickerPacksProvider);
  const auto* packs = v.valueOrNull();
  // An error counts only when there are no packs to show. If a reload fails while older packs are
  // still held, the list stays.
  if (v.hasError() && !packs) {
    failure_->set_text(apiErrorMessage(v.errorOrNull()));
    body_.set_visible_child("failed");
    return;
  }
  if (!packs) {
    body_.set_visible_child("loading");
    return;
  }
  // The same packs again (a reload that changed nothing) keep their widgets: an open pack menu
  // or a tile under the pointer stays.
  std::string shape;
  // Joins everything the list draws into one text to compare with the last one. The control
  // characters mark where each piece ends, so the id "ab" with the name "c" differs from "a" with
  // "bc". A field newly drawn below has to be added here, or a change to it alone would not show
  // up.
  for (const auto& p : *packs) {
    shape += p.id + '\x1f' + p.name + '\x1f';
    for (const auto& st : p.stickers) shape += st.file + '\x1e' + st.url + '\x1e';
    shape += '\x1d';
  }
  // Checking the visible child matters as well as the text. An empty pack list gives an empty
  // text, which equals the initial shownShape_, and without this check the first empty answer
  // would leave the loader on screen. It also brings the list back after a failure.
  if (body_.get_visible_child_name() == "packs" && shape == shownShape_) {
    sync();
    return;
  }
  shownShape_ = std::move(shape);
  const bool hu = hu_;
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    // In gtkmm a managed widget taken out of its container is no longer deleted by it, so the
    // delete is needed to free it.
    delete child;
  }
  // These maps point at widgets just deleted. They have to be emptied before sync() walks them
  // again at the end.
  menus_.clear();
  tiles_.clear();
  packNames_.clear();
  newPack_ = nullptr;
  // The hero: what the page does and "New sticker pack".
  auto* hero = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  hero->get_style_context()->add_class("settings-surface");
  hero->get_style_context()->add_class("sticker-admin-hero");
  auto* heroTop = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* smile = Gtk::make_managed<Gtk::Image>();
  smile->set_from_icon_name("face-smile-symbolic", Gtk::ICON_SIZE_DND);
  heroTop->pack_start(*smile, Gtk::PACK_SHRINK);
  auto* heroTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* heroTitle = Gtk::make_managed<Gtk::Label>(stickersPick(hu, "Manage stickers", "Matricák kezelése"));
  heroTitle->set_xalign(0);
  heroTitle->get_style_context()->add_class("sticker-admin-hero-title");
  auto* heroLine = Gtk::make_managed<Gtk::Label>(stickersPick(hu, "Upload into packs, rename groups, or delete stickers",
                                                      "Feltöltés csomagba, átnevezés, vagy matricák törlése"));
  heroLine->set_xalign(0);
  heroLine->set_line_wrap(true);
  heroLine->set_max_width_chars(1);
  heroLine->get_style_context()->add_class("sticker-admin-muted");
  heroTexts->pack_start(*heroTitle, Gtk::PACK_SHRINK);
  heroTexts->pack_start(*heroLine, Gtk::PACK_SHRINK);
  heroTop->pack_start(*heroTexts, Gtk::PACK_EXPAND_WIDGET);
  hero->pack_start(*heroTop, Gtk::PACK_SHRINK);
  newPack_ = Gtk::make_managed<Gtk::Button>(stickersPick(hu, "New sticker pack", "Új matrica csomag"));
  newPack_->get_style_context()->add_class("filled");
  newPack_->set_name("sticker-admin-new-pack");
  newPack_->set_margin_top(8);
  newPack_->signal_clicked().connect([this] { createPack().detach(); });
  hero->pack_start(*newPack_, Gtk::PACK_SHRINK);
  list_.pack_start(*hero, Gtk::PACK_SHRINK);

  if (packs->empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(stickersPick(hu, "No sticker packs yet. Create one to get started.",
                                                    "Még nincs matrica csomag. Hozz létre egyet a kezdéshez."));
    none->set_line_wrap(true);
    none->set_justify(Gtk::JUSTIFY_CENTER);
    none->set_margin_top(80);
    none->get_style_context()->add_class("sticker-admin-muted");
    list_.pack_start(*none, Gtk::PACK_SHRINK);
  }
  for (std::size_t i = 0; i < packs->size(); ++i) {
    const StickerPack& pack = (*packs)[i];
    packNames_.push_back(pack.name);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->set_margin_top(12);
    auto* square = Gtk::make_managed<Gtk::Box>();
    square->set_size_request(14, 14);
    square->set_valign(Gtk::ALIGN_CENTER);
    // Position in the list picks the colour, so a pack can change colour when packs before it come
    // or go.
    stickersTint(*square, "box { border-radius: 4px; background-color: " + stickersHex(kPackInks[i % 5]) + "; }");
    header->pack_start(*square, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(pack.name);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_xalign(0);
    name->get_style_context()->add_class("sticker-admin-pack-name");
    header->pack_start(*name, Gtk::PACK_SHRINK);
    auto* count = Gtk::make_managed<Gtk::Label>(std::to_string(pack.stickers.size()));
    count->get_style_context()->add_class("sticker-admin-pill");
    count->set_valign(Gtk::ALIGN_CENTER);
    stickersTint(*count, "label { color: " + stickersHex(kPackInks[i % 5]) + "; background-color: " + stickersHex(kPackTints[i % 5]) + "; }");
    header->pack_start(*count, Gtk::PACK_SHRINK);
    auto* menu = Gtk::make_managed<Gtk::MenuButton>();
    menu->set_relief(Gtk::RELIEF_NONE);
    menu->set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
    menu->set_tooltip_text(stickersPick(hu, "Pack actions", "Csomag műveletek"));
    menu->set_name("sticker-admin-pack-menu-" + pack.id);
    auto* popover = Gtk::make_managed<Gtk::Popover>(*menu);
    auto* entries = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    entries->set_margin_top(6);
    entries->set_margin_bottom(6);
    // Each action captures its own copy of the pack. The menu lives on after this call, while
    // `packs` points into the provider's value, which a reload may replace.
    const std::tuple<const char*, std::string, std::function<void()>> actions[] = {
        {"add", stickersPick(hu, "Add stickers", "Matricák hozzáadása"), [this, pack] { addToPack(pack).detach(); }},
        {"rename", stickersPick(hu, "Rename pack", "Csomag átnevezése"), [this, pack] { renamePack(pack).detach(); }},
        {"delete", stickersPick(hu, "Delete pack", "Csomag törlése"), [this, pack] { deletePack(pack).detach(); }},
    };
    for (const auto& [value, label, run] : actions) {
      auto* item = Gtk::make_managed<Gtk::Button>(label);
      item->set_relief(Gtk::RELIEF_NONE);
      item->set_name(std::string("sticker-admin-pack-") + value);
      if (auto* text = dynamic_cast<Gtk::Label*>(item->get_child())) text->set_xalign(0);
      if (std::string_view(value) == "delete") item->get_style_context()->add_class("sticker-admin-danger");
      item->signal_clicked().connect([popover, run = run] {
        // The popover closes first, so it is not left open over the dialog or file chooser that
        // the action brings up. The callable is copied into the handler because the array is local
        // to this pass of the loop.
        popover->popdown();
        run();
      });
      entries->pack_start(*item, Gtk::PACK_SHRINK);
    }
    // A popover is not among the button's child widgets, so the show_all() on the list does not
    // reach its content.
    entries->show_all();
    popover->add(*entries);
    menu->set_popover(*popover);
    header->pack_end(*menu, Gtk::PACK_SHRINK);
    menus_[pack.id] = menu;
    list_.pack_start(*header, Gtk::PACK_SHRINK);

    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    // The box's own selection is off, since taps on tiles are handled by the tiles and recorded by
    // the page.
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    // The same minimum and maximum fix the grid at four per row: ten stickers give rows of 4, 4
    // and 2.
    grid->set_min_children_per_line(4);
    grid->set_max_children_per_line(4);
    grid->set_homogeneous(true);
    grid->set_row_spacing(8);
    grid->set_column_spacing(8);
    for (auto sticker : sortStickers(pack.stickers)) {
      // The loop works on a copy, so the provider's value stays as it is. Setting the id here
      // ensures that the tile's key starts with the id of the pack it is drawn under, which
      // deletePack() relies on when it clears the selection.
      sticker.packId = pack.id;
      auto* t = Gtk::make_managed<AdminStickerTile>(*this, store_, sticker);
      tiles_[t->key()] = t;
      grid->add(*t);
    }
    list_.pack_start(*grid, Gtk::PACK_SHRINK);
  }
  list_.show_all();
  body_.set_visible_child("packs");
  // The widgets are new and start out sensitive, so the busy and selection state has to be applied
  // to them last.
  sync();
}

// Passed to runAdminChange() as its callback by each change on this page. The flag is shared, so
// one running change blocks the others.
void AdminStickersScreen::markBusy(bool busy) {
  busy_ = busy;
  sync();
}

// Called after a successful change. The page does not edit its list by hand; the reloaded packs
// come in through the listener, so what is shown is what the server holds.
void AdminStickersScreen::changed() { scope_.container().invalidate(stickerPacksProvider); }

// Asks for one line of text and returns it trimmed. Cancelling and entering nothing but blanks
// both give nullopt, so a caller that gets a value can rely on it not being empty.
platform::Task<std::optional<std::string>> AdminStickersScreen::promptText(std::string hint, std::string title,
                                                                          std::string initial) {
  const bool hu = hu_;
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_name("sticker-admin-name");
  entry->set_text(initial);
  entry->set_placeholder_text(hint);
  entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
  // Shared by the Enter key and the save button. The text is copied into a string before the
  // dialog closes, as the entry belongs to the dialog's content.
  auto submit = [entry] { closeAppDialog(std::string(entry->get_text())); };
  entry->signal_activate().connect(submit);
  entry->show();
  // The entry is not on screen yet at this point, so it takes the focus once it is mapped.
  entry->signal_map().connect([entry] { entry->grab_focus(); });
  AppDialogSpec spec;
  spec.title = std::move(title);
  spec.content = entry;
  spec.iconName = "document-edit-symbolic";
  spec.actions.push_back({stickersPick(hu, "Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({stickersPick(hu, "Save", "Mentés"), submit, AppDialogActionStyle::primary});
  auto asking = showAppDialog(this, std::move(spec));
  const std::any answer = co_await platform::guarded(lifetime_, std::move(asking));
  // The pointer form gives null instead of throwing when the answer holds no string, which is how
  // closing without a value is told apart from a saved text.
  const auto* text = std::any_cast<std::string>(&answer);
  if (!text) co_return std::nullopt;
  const auto b = text->find_first_not_of(" \t\r\n");
  if (b == std::string::npos) co_return std::nullopt;
  // For "  Cats " the first kept character is at 2 and the last at 5, so the length is 5 - 2 + 1 =
  // 4 and the result "Cats".
  co_return text->substr(b, text->find_last_not_of(" \t\r\n") - b + 1);
}

// Returns the chosen paths, from the replacement picker if one is set and otherwise from the
// native chooser. The paths are not checked here; stickerUploadParts() drops those that cannot be
// sent.
platform::Task<std::vector<std::string>> AdminStickersScreen::pickStickerFiles() {
  if (stickerPickerOverride()) {
    auto picking = stickerPickerOverride()(this);
    co_return co_await platform::guarded(lifetime_, std::move(picking));
  }
  const std::string title = stickersPick(hu_, "PNG, GIF or WebP files", "PNG, GIF vagy WebP fájlok");
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, stickersPick(hu_, "Open", "Megnyitás"),
                                                stickersPick(hu_, "Cancel", "Mégse"));
  auto filter = Gtk::FileFilter::create();
  filter->set_name(title);
  // The patterns are matched with case, so both the lower and the upper form of each ending are
  // listed.
  for (const char* ext : {"png", "gif", "webp", "PNG", "GIF", "WEBP"}) filter->add_pattern(std::string("*.") + ext);
  chooser->add_filter(filter);
  auto run = runFileChooserForMany(chooser, this);
  co_return co_await platform::guarded(lifetime_, std::move(run));
}

// Asks for a name, then for files, and sends both in one multipart request, so the pack is created
// together with its first stickers. A pick without a usable file ends it without a request or a
// message.
platform::Task<void> AdminStickersScreen::createPack() {
  if (busy_) co_return;
  const bool hu = hu_;
  // The name first: cancelling the files afterwards leaves nothing on the server.
  auto asking = promptText(stickersPick(hu, "PNG, GIF or WebP files", "PNG, GIF vagy WebP fájlok"),
                           stickersPick(hu, "Sticker pack name", "Matrica csomag neve"));
  const auto name = co_await std::move(asking);
  if (!name) co_return;
  auto picking = pickStickerFiles();
  auto body = stickerUploadParts(co_await std::move(picking));
  auto api = scope_.read(apiProvider);
  // busy_ is checked a second time because the page stays alive during the two waits and another
  // change may have begun. The same repeated check stands in the other changes below.
  if (stickerFileCount(body) == 0 || busy_ || !api) co_return;
  // The name goes in front of the files as a plain field. Its file name and path are empty, and
  // the text itself is the inline value.
  body.parts.insert(body.parts.begin(), platform::http::MultipartPart{"name", "", "", *name, ""});
  auto post = api->http().postMultipart("/api/stickers/packs", std::move(body));
  auto running = runAdminChange(lifetime_, [this](bool busy) { markBusy(busy); }, std::move(post));
  // A value here means the request failed. The error is shown and the function ends before
  // changed(), so the list is not reloaded.
  if (const auto failure = co_await std::move(running)) {
    AppToast::error(this, apiErrorMessage(failure));
    co_return;
  }
  changed();
  AppToast::success(this, hu ? "Feltöltve: \u201e" + *name + "\u201d" : "Uploaded pack " + stickersQuoted(*name));
}

// Takes the pack by value because the coroutine goes on after this call has returned; a reference
// into the list could be gone by the time the files are picked.
platform::Task<void> AdminStickersScreen::addToPack(StickerPack pack) {
  if (busy_) co_return;
  const bool hu = hu_;
  auto picking = pickStickerFiles();
  auto body = stickerUploadParts(co_await std::move(picking));
  // Counted before the body is moved into the request, since the number is needed again for the
  // message at the end.
  const std::size_t sent = stickerFileCount(body);
  auto api = scope_.read(apiProvider);
  if (sent == 0 || busy_ || !api) co_return;
  // Filled by answerInto() through a reference while this coroutine waits, so it has to be
  // declared outside the request and outlive it.
  nlohmann::json answer;
  auto post = admin_stickers_screen::answerInto(
      api->http().postMultipart("/api/stickers/packs/" + platform::http::pathSegment(pack.id) + "/stickers", std::move(body)),
      answer);
  auto running = runAdminChange(lifetime_, [this](bool busy) { markBusy(busy); }, std::move(post));
  if (const auto failure = co_await std::move(running)) {
    AppToast::error(this, apiErrorMessage(failure));
    co_return;
  }
  // The server's count when it gives one, else the files sent.
  const auto added = answer.is_object() && answer.contains("added") && answer["added"].is_number_integer()
                         ? std::to_string(answer["added"].get<long long>())
                         : std::to_string(sent);
  changed();
  AppToast::success(this, hu ? added + " matrica hozzáadva a(z) \u201e" + pack.name + "\u201d csomaghoz"
                             : "Added " + added + " sticker(s) to " + stickersQuoted(pack.name));
}

// Opens the prompt with the current name filled in and sends only the new one. The pack is
// addressed by its id, so the name can change freely without affecting the selection keys.
platform::Task<void> AdminStickersScreen::renamePack(StickerPack pack) {
  if (busy_) co_return;
  const bool hu = hu_;
  auto asking = promptText(stickersPick(hu, "Sticker pack name", "Matrica csomag neve"), stickersPick(hu, "Rename pack", "Csomag átnevezése"),
                           pack.name);
  const auto name = co_await std::move(asking);
  auto api = scope_.read(apiProvider);
  // Saving the name unchanged sends no request and shows no message. The comparison uses the
  // trimmed text, so adding only blanks at the ends of a trimmed name counts as unchanged.
  if (!name || *name == pack.name || busy_ || !api) co_return;
  auto patch = api->http().patch("/api/stickers/packs/" + platform::http::pathSegment(pack.id), nlohmann::json{{"name", *name}});
  auto running = runAdminChange(lifetime_, [this](bool busy) { markBusy(busy); }, std::move(patch));
  if (const auto failure = co_await std::move(running)) {
    AppToast::error(this, apiErrorMessage(failure));
    co_return;
  }
  changed();
  AppToast::success(this, hu ? "Csomag átnevezve: \u201e" + *name + "\u201d" : "Renamed pack to " + stickersQuoted(*name));
}

// Deletes a pack with its stickers after a confirmation, then removes what the selection still
// holds from that pack. That clean-up happens only after the server has agreed.
platform::Task<void> AdminStickersScreen::deletePack(StickerPack pack) {
  if (busy_) co_return;
  const bool hu = hu_;
  auto asking = showAppConfirmDialog(
      this, stickersPick(hu, "Delete sticker pack?", "Törlöd a matrica csomagot?"), stickersPick(hu, "Delete pack", "Csomag törlése"),
      hu ? "Törlöd a(z) \u201e" + pack.name + "\u201d csomagot az összes matricával? Ez nem vonható vissza."
         : "Delete " + stickersQuoted(pack.name) + " and all stickers in it? This cannot be undone.",
      std::nullopt, true, "user-trash-full-symbolic");
  const auto yes = co_await platform::guarded(lifetime_, std::move(asking));
  auto api = scope_.read(apiProvider);
  // Only an explicit yes goes on: both false and an answer without a value stop here.
  if (yes != std::optional<bool>(true) || busy_ || !api) co_return;
  auto del = api->http().del("/api/stickers/packs/" + platform::http::pathSegment(pack.id));
  auto running = runAdminChange(lifetime_, [this](bool busy) { markBusy(busy); }, std::move(del));
  if (const auto failure = co_await std::move(running)) {
    AppToast::error(this, apiErrorMessage(failure));  // the selection stays as it was
    co_return;
  }
  const std::string prefix = pack.id + "::";
  // Searching backwards from position 0 tests whether the key starts with the prefix. The
  // separator is part of it, so for pack "12" the key "12::a.png" is removed while "123::a.png"
  // stays.
  std::erase_if(selection_, [&](const std::string& key) { return key.rfind(prefix, 0) == 0; });
  // Stickers selected in other packs keep selection mode on; it ends only when none are left.
  if (selection_.empty()) selecting_ = false;
  sync();
  changed();
  AppToast::success(this, hu ? "Csomag törölve: \u201e" + pack.name + "\u201d" : "Deleted pack " + stickersQuoted(pack.name));
}

// Deletes the selected stickers, which may come from several packs, after one confirmation. The
// groups are formed before the question, so a selection that changes while the dialog is open does
// not change what is deleted.
platform::Task<void> AdminStickersScreen::deleteSelected() {
  if (busy_ || selection_.empty()) co_return;
  const bool hu = hu_;
  const auto groups = groupAdminStickerSelection(selection_);
  if (groups.empty()) co_return;
  // The question counts every key, also one the grouping leaves out.
  const std::string n = std::to_string(selection_.size());
  auto asking = showAppConfirmDialog(this, stickersPick(hu, "Delete stickers?", "Törlöd a matricákat?"),
                                     stickersPick(hu, "Delete stickers", "Matricák törlése"),
                                     hu ? n + " kijelölt matrica törlése?" : "Delete " + n + " selected sticker(s)?",
                                     std::nullopt, true, "edit-clear-all-symbolic");
  const auto yes = co_await platform::guarded(lifetime_, std::move(asking));
  auto api = scope_.read(apiProvider);
  if (yes != std::optional<bool>(true) || busy_ || !api) co_return;
  // Passed by reference to deleteGroups(), which adds to it pack by pack, so it has to stay in
  // place until the run is over.
  std::size_t total = 0;
  // One pack at a time; the first failure ends the run (what went already shows after a refresh).
  auto deleting = admin_stickers_screen::deleteGroups(api, groups, total);
  auto running = runAdminChange(lifetime_, [this](bool busy) { markBusy(busy); }, std::move(deleting));
  // On failure the selection is kept and the page does not reload, so the admin can try again with
  // the same stickers.
  if (const auto failure = co_await std::move(running)) {
    AppToast::error(this, apiErrorMessage(failure));
    co_return;
  }
  // Clears the selection before the reload, so the rebuilt tiles come up unmarked and the menus
  // are usable again.
  exitSelection();
  changed();
  // Reports the server's count, which can be lower than the number in the question if some of the
  // stickers were no longer there.
  AppToast::success(this, hu ? std::to_string(total) + " matrica törölve" : "Deleted " + std::to_string(total) + " sticker(s)");
}

}  // namespace vantrel
