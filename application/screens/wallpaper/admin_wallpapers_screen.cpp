/*
 * Lets an administrator organize the wallpaper store: the screen draws the catalog by category and
 * sends uploads, new categories, moves and deletes to the server. Catalog and user changes run
 * render(), which picks the body page and rebuilds the tiles, while sync() fits buttons, title and
 * tiles to the selection and busy state. Actions run as coroutines spawned on tasks_; they ask
 * through dialogs, post, then invalidate the catalog so that the new answer redraws the page. Tile
 * pointers last only until the next rebuild, so late callbacks find tiles by image id.
 */
#include "application/screens/wallpaper/admin_wallpapers_screen.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/media/wallpaper_store_upload.h"
#include "application/core/transport/api_client.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/screens/media/media_bank_wallpaper_upload.h"
#include "application/screens/wallpaper/wallpaper_category_dialogs.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/screens/wallpaper/wallpaper_thumb_image.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/completer.h"
#include "platform/http/client.h"

namespace vantrel {

namespace {

// A missing user counts as no administrator. This is a one-time read; the constructor's listener
// on the same provider is what makes the page react when the user changes.
bool signedInAdmin(platform::state::ProviderContainer& c) {
  const auto& me = c.read(signedInUserInputProvider);
  return me && me->role == "admin";
}

// Empty until a test sets it; uploadWallpapers() falls back to chooseImageFiles() while it is.
AdminWallpaperFilePicker& filePickerOverride() {
  static AdminWallpaperFilePicker picker;
  return picker;
}

platform::Task<std::vector<std::string>> chooseImageFiles(Gtk::Widget* context) {
  const std::string title = AppLocalizations::of().pick("Upload wallpapers", "Hátterek feltöltése");
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, title,
                                                AppLocalizations::of().pick("Cancel", "Mégse"));
  auto filter = Gtk::FileFilter::create();
  filter->set_name(AppLocalizations::of().pick("Pictures", "Képek"));
  // File patterns are matched case-sensitively, so both spellings are listed.
  for (const char* ext : {"jpg", "jpeg", "png", "webp", "gif", "heic", "JPG", "JPEG", "PNG", "WEBP", "GIF", "HEIC"})
    filter->add_pattern(std::string("*.") + ext);
  chooser->add_filter(filter);
  auto run = runFileChooserForMany(chooser, context);
  co_return co_await std::move(run);
}

// The type and key checks come first because indexing a const json object with an absent key is
// undefined. {"deleted": ["a", "b"]} gives 2; an absent key or a value that is no array gives 0.
std::size_t listLength(const nlohmann::json& data, const char* key) {
  return data.is_object() && data.contains(key) && data[key].is_array() ? data[key].size() : 0;
}

// Written as 0xRRGGBB. rebuild() uses them in turn, as they are for the count pill and darkened
// for the small square.
const unsigned kHeaderTints[5] = {0xEDE9FF, 0xE6F7F2, 0xFDEAF2, 0xFFF3E0, 0xE8F2FE};

}  // namespace

// Passing an empty picker brings the real file chooser back.
void setAdminWallpaperFilePickerForTesting(AdminWallpaperFilePicker picker) { filePickerOverride() = std::move(picker); }

// Builds the fixed parts once: bar, hero and body pages. The language is read here a single time,
// so texts made later by rebuild() and sync() match the ones made now.
AdminWallpapersScreen::AdminWallpapersScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(appProviderContainer()), hungarian_(AppLocalizations::of().isHungarian()) {
  installStyleSheetOnce(R"css(
    .admin-wallpapers-hero { background-color: alpha(#7C6FF0, 0.08); border-radius: 18px; padding: 14px; }
    .admin-wallpapers-hero-title { font-weight: 700; font-size: 16px; }
    .admin-wallpapers-hint { opacity: 0.7; font-size: 12px; }
    .admin-wallpapers-category { font-weight: 700; }
    .admin-wallpapers-pill { border-radius: 9px; padding: 0 8px; font-size: 11px; font-weight: 700; color: #3C3650; }
    button.admin-wallpapers-tile-button { min-width: 24px; min-height: 24px; padding: 0; border-radius: 12px;
                                          background-image: none; background-color: rgba(0,0,0,0.6); color: white;
                                          border: none; box-shadow: none; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto t = [this](const char* en, const char* hu) { return std::string(hungarian_ ? hu : en); };
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("app-bar-title");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  select_.set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
  select_.set_tooltip_text(t("Select", "Kijelölés"));
  cancel_.set_label(t("Cancel", "Mégse"));
  move_.set_image_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_BUTTON);
  move_.set_tooltip_text(t("Move", "Áthelyezés"));
  delete_.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
  delete_.set_tooltip_text(t("Delete", "Törlés"));
  // pack_end fills from the far end, so delete sits outermost and select innermost of the four.
  // They are kept out of show_all() because sync() alone decides which of them show.
  for (auto* b : {&delete_, &move_, &cancel_, &select_}) {
    b->get_style_context()->add_class("app-bar-icon");
    b->set_no_show_all(true);
    bar->pack_end(*b, Gtk::PACK_SHRINK);
  }
  deleteSpinner_.set_no_show_all(true);
  bar->pack_end(deleteSpinner_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  // Starts with nothing chosen, unlike a tap on a tile, which starts with that picture. Move and
  // delete stay greyed out until a tile is picked.
  select_.signal_clicked().connect([this] {
    selectionMode_ = true;
    selection_.clear();
    sync();
  });
  cancel_.signal_clicked().connect([this] { clearSelection(); });
  // The selection is copied into the coroutine, so later taps don't change what is being moved. No
  // category is passed, which leaves moveIds() to work out what to exclude.
  move_.signal_clicked().connect([this] { tasks_.spawn(moveIds(selection_, std::nullopt)); });
  delete_.signal_clicked().connect([this] { tasks_.spawn(confirmDelete(selection_)); });

  // The hero: what the page does and its two actions.
  hero_.get_style_context()->add_class("admin-wallpapers-hero");
  hero_.set_margin_start(16);
  hero_.set_margin_end(16);
  hero_.set_margin_top(12);
  auto* heroHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* heroIcon = Gtk::make_managed<Gtk::Image>();
  heroIcon->set_from_icon_name("folder-pictures-symbolic", Gtk::ICON_SIZE_DND);
  heroHead->pack_start(*heroIcon, Gtk::PACK_SHRINK);
  auto* heroTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* heroTitle = Gtk::make_managed<Gtk::Label>(t("Manage wallpapers", "Hátterek kezelése"));
  heroTitle->set_xalign(0);
  heroTitle->get_style_context()->add_class("admin-wallpapers-hero-title");
  heroTexts->pack_start(*heroTitle, Gtk::PACK_SHRINK);
  auto* heroLine = Gtk::make_managed<Gtk::Label>(t("Long-press to select. Use Move or delete to organize",
                                                   "Hosszan nyomd a kijelöléshez. Áthelyezés vagy törlés a rendezéshez"));
  heroLine->set_xalign(0);
  heroLine->set_line_wrap(true);
  heroLine->get_style_context()->add_class("admin-wallpapers-hint");
  heroTexts->pack_start(*heroLine, Gtk::PACK_SHRINK);
  heroHead->pack_start(*heroTexts, Gtk::PACK_EXPAND_WIDGET);
  hero_.pack_start(*heroHead, Gtk::PACK_SHRINK);
  auto* heroButtons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  heroButtons->set_homogeneous(true);
  upload_.set_label(t("Upload wallpapers", "Hátterek feltöltése"));
  upload_.set_image_from_icon_name("insert-image-symbolic", Gtk::ICON_SIZE_BUTTON);
  upload_.set_always_show_image(true);
  upload_.get_style_context()->add_class("suggested-action");
  newCategory_.set_label(t("New category", "Új kategória"));
  newCategory_.set_image_from_icon_name("folder-new-symbolic", Gtk::ICON_SIZE_BUTTON);
  newCategory_.set_always_show_image(true);
  heroButtons->pack_start(upload_, Gtk::PACK_EXPAND_WIDGET);
  heroButtons->pack_start(newCategory_, Gtk::PACK_EXPAND_WIDGET);
  hero_.pack_start(*heroButtons, Gtk::PACK_SHRINK);
  hero_.show_all();
  // Set only after the hero's children are shown: show_all() skips a widget with this flag,
  // children included. From here on render() controls whether the hero shows.
  hero_.set_no_show_all(true);
  upload_.signal_clicked().connect([this] { tasks_.spawn(uploadWallpapers()); });
  newCategory_.signal_clicked().connect([this] { tasks_.spawn(createCategory()); });
  pack_start(hero_, Gtk::PACK_SHRINK);

  // The page names are shared with render() and shownView(), so a rename has to reach all three.
  // The dash is what anyone but an administrator sees.
  body_.add(*Gtk::make_managed<Gtk::Label>("—"), "dash");
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  auto* failed = Gtk::make_managed<Gtk::Label>(t("Couldn't load wallpapers. Check your connection and try again.",
                                                 "Nem sikerült betölteni a háttereket. Ellenőrizd a kapcsolatot."));
  failed->set_line_wrap(true);
  failed->set_justify(Gtk::JUSTIFY_CENTER);
  body_.add(*failed, "failed");
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(12);
  column_.set_margin_bottom(32);
  // With no horizontal scrolling the content has to fit the window's width, and only the height
  // scrolls.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  // The list and the "empty" text both pull to reload.
  refresh_ = Gtk::make_managed<VantrelRefreshIndicator>([this] { return reload(); }, scroller_);
  body_.add(*refresh_, "grid");
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  // Has to run before the first render(): a stack switches only to a child that is itself visible.
  show_all();
  scope_.listen(chatBackgroundCatalogProvider, [this](const auto*, const auto&) { render(); });
  scope_.listen(signedInUserInputProvider, [this](const auto*, const auto&) { render(); });
  // The listeners cover later changes; this call draws the state the page opens with.
  render();
}

AdminWallpapersScreen::~AdminWallpapersScreen() = default;

// The catalog read again; the pull's bird flaps until the new value is there.
platform::Task<void> AdminWallpapersScreen::reload() {
  auto& c = scope_.container();
  c.invalidate(chatBackgroundCatalogProvider);
  // Without this check a catalog that has already settled would leave the wait below hanging until
  // some later, unrelated change.
  if (!c.read(chatBackgroundCatalogProvider).isLoading()) co_return;
  auto done = std::make_shared<platform::Completer<bool>>();
  // The completer is shared with the listener, which may hear several values before it is
  // cancelled, so only the first settled one completes it. An error counts as settled too, so a
  // failed reload also ends the pull.
  auto sub = c.listen(chatBackgroundCatalogProvider, [done](const auto*, const auto& v) {
    if (!v.isLoading() && !done->isCompleted()) done->complete(true);
  });
  (void)co_await done->task();
  sub.cancel();
}

// Chooses the body page from the user and the catalog. sync() runs before the early return, so
// that a user who stops being an administrator loses the bar's actions as well as the grid.
void AdminWallpapersScreen::render() {
  const bool admin = signedInAdmin(scope_.container());
  hero_.set_visible(admin);
  sync();
  if (!admin) {
    body_.set_visible_child("dash");
    return;
  }
  const auto& catalog = scope_.read(chatBackgroundCatalogProvider);
  // An error wins over a value that is still held. Loading is not asked about here, so a reload
  // that keeps its old value leaves the grid up instead of flashing the loader.
  if (const auto* value = catalog.valueOrNull(); value && !catalog.hasError()) {
    rebuild(*value);
    body_.set_visible_child("grid");
  } else {
    body_.set_visible_child(catalog.hasError() ? "failed" : "loading");
  }
}

// "empty" is no page of its own: its text lies inside the grid page, so it is told apart by
// looking at the catalog. The const_cast is there because reading through the scope is not const.
std::string AdminWallpapersScreen::shownView() const {
  const std::string shown = body_.get_visible_child_name();
  if (shown != "grid") return shown;
  const auto* value = const_cast<AdminWallpapersScreen*>(this)->scope_.read(chatBackgroundCatalogProvider).valueOrNull();
  return value && value->categories.empty() ? "empty" : "grid";
}

// Draws the whole list anew from the catalog: a header and a three-column grid per category. It
// also carries the selection over, dropping ids that the new catalog no longer has.
void AdminWallpapersScreen::rebuild(const ChatBackgroundCatalog& catalog) {
  for (auto* child : column_.get_children()) {
    column_.remove(*child);
    delete child;
  }
  // These entries point into the rows just deleted, so they must go before sync() walks them
  // again.
  tiles_.clear();
  if (catalog.categories.empty()) {
    auto* empty = Gtk::make_managed<Gtk::Label>(hungarian_ ? "Még nincsenek hátterek" : "No wallpapers yet");
    empty->set_margin_top(48);
    column_.pack_start(*empty, Gtk::PACK_SHRINK);
  }
  // Collects the selected ids met while drawing; the selection is filtered against it after the
  // loop.
  std::vector<std::string> kept;
  for (std::size_t n = 0; n < catalog.categories.size(); ++n) {
    const auto& c = catalog.categories[n];
    // The colors repeat after five: the sixth category (n = 5) gets the first tint again.
    const unsigned tint = kHeaderTints[n % 5];
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->set_margin_top(n ? 8 : 0);
    auto* square = Gtk::make_managed<Gtk::DrawingArea>();
    square->set_size_request(12, 12);
    square->set_valign(Gtk::ALIGN_CENTER);
    // Each channel is cut out of the tint, scaled to 0..1 and darkened to 80 %. For 0xEDE9FF, red
    // is 237 / 255 * 0.8, about 0.74, and blue is 255 / 255 * 0.8 = 0.8.
    square->signal_draw().connect([tint](const Cairo::RefPtr<Cairo::Context>& cr) {
      cr->set_source_rgb(((tint >> 16) & 0xFF) / 255.0 * 0.8, ((tint >> 8) & 0xFF) / 255.0 * 0.8, (tint & 0xFF) / 255.0 * 0.8);
      cr->rectangle(0, 0, 12, 12);
      cr->fill();
      return true;
    });
    head->pack_start(*square, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(c.displayName);
    name->get_style_context()->add_class("admin-wallpapers-category");
    head->pack_start(*name, Gtk::PACK_SHRINK);
    auto* pill = Gtk::make_managed<Gtk::Label>(std::to_string(c.images.size()));
    pill->get_style_context()->add_class("admin-wallpapers-pill");
    char css[96];
    // %06X pads with zeros, so a tint with a small red part would still give the six digits CSS
    // needs. The first tint becomes #EDE9FF.
    std::snprintf(css, sizeof css, "label { background-color: #%06X; }", tint);
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    // Added to this pill's own style context, so the rule colors this label and not the other
    // pills, although its selector is just "label".
    pill->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    head->pack_start(*pill, Gtk::PACK_SHRINK);
    column_.pack_start(*head, Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    // The flow box's own selection is off because the page keeps its own in selection_.
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    // Equal minimum and maximum fix the grid at three columns whatever the width.
    grid->set_min_children_per_line(3);
    grid->set_max_children_per_line(3);
    grid->set_column_spacing(8);
    grid->set_row_spacing(8);
    for (const auto& image : c.images) {
      auto* slot = Gtk::make_managed<Gtk::Overlay>();
      slot->set_halign(Gtk::ALIGN_CENTER);  // the buttons sit on the picture's corner
      auto* t = Gtk::make_managed<WallpaperStoreTile>(image, hungarian_);
      t->setPlain(true);
      t->set_tooltip_text(hungarian_ ? "Kijelölés" : "Select");
      // A tap and a long press do the same.
      auto act = [this, id = image.id] {
        if (selectionMode_)
          toggleSelect(id);
        else
          enterSelect(id);
      };
      t->signalTap().connect(act);
      t->signalLongPress().connect(act);
      slot->add(*t);
      auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      buttons->set_halign(Gtk::ALIGN_END);
      buttons->set_valign(Gtk::ALIGN_START);
      buttons->set_margin_top(6);
      buttons->set_margin_end(6);
      auto* move = Gtk::make_managed<Gtk::Button>();
      move->set_image_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_MENU);
      move->set_tooltip_text(hungarian_ ? "Áthelyezés" : "Move");
      auto* remove = Gtk::make_managed<Gtk::Button>();
      remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_MENU);
      remove->set_tooltip_text(hungarian_ ? "Törlés" : "Delete");
      for (auto* b : {move, remove}) {
        b->get_style_context()->add_class("admin-wallpapers-tile-button");
        buttons->pack_start(*b, Gtk::PACK_SHRINK);
      }
      // Acts on this one picture whatever selection_ holds, and names its category so that the
      // picker can disable it as a destination.
      move->signal_clicked().connect([this, id = image.id, cat = c.id] { tasks_.spawn(moveIds({id}, cat)); });
      remove->signal_clicked().connect([this, id = image.id] { tasks_.spawn(confirmDelete({id})); });
      buttons->show_all();
      // As with the hero, the children are shown first and the box is then shut off from
      // show_all(); sync() hides it during selection, and column_.show_all() must not undo that.
      buttons->set_no_show_all(true);
      slot->add_overlay(*buttons);
      grid->add(*slot);
      // Registered before the picture is requested, since the callback finds its tile through this
      // map.
      tiles_[image.id] = TileParts{t, move, remove};
      // The store's thumbnail; the administrator's own wallpaper folder stays as it is.
      loadCatalogPicture(tasks_, scope_.container(), image, true, [this, id = image.id](const std::string& path) {
        // Looked up by id rather than captured as a pointer: a rebuild may have deleted the tile
        // before its picture arrives. If the id is gone, the picture is simply dropped.
        if (auto* tile = this->tile(id)) tile->setPicture(path);
      });
      if (std::find(selection_.begin(), selection_.end(), image.id) != selection_.end()) kept.push_back(image.id);
    }
    column_.pack_start(*grid, Gtk::PACK_SHRINK);
  }
  // Only what is still in the catalog stays selected, in selection order.
  selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                  [&](const std::string& id) { return std::find(kept.begin(), kept.end(), id) == kept.end(); }),
                   selection_.end());
  column_.show_all();
  // Comes last so that the fresh tiles take on the current selection and busy state, and the title
  // counts only the ids that were kept.
  sync();
}

// Null when the picture isn't drawn. The pointer is good only until the next rebuild(), so don't
// keep it; the same goes for the two button lookups below.
WallpaperStoreTile* AdminWallpapersScreen::tile(const std::string& imageId) const {
  const auto it = tiles_.find(imageId);
  return it == tiles_.end() ? nullptr : it->second.tile;
}

Gtk::Button* AdminWallpapersScreen::tileMoveButton(const std::string& imageId) const {
  const auto it = tiles_.find(imageId);
  return it == tiles_.end() ? nullptr : it->second.move;
}

Gtk::Button* AdminWallpapersScreen::tileDeleteButton(const std::string& imageId) const {
  const auto it = tiles_.find(imageId);
  return it == tiles_.end() ? nullptr : it->second.remove;
}

// Replaces whatever was selected with this one picture.
void AdminWallpapersScreen::enterSelect(const std::string& id) {
  selectionMode_ = true;
  selection_ = {id};
  sync();
}

// Removing the last picture also leaves selection mode. With a and b selected, tapping a leaves b,
// and tapping b then brings the normal bar back. New ids go to the end, so the order is that of
// the taps.
void AdminWallpapersScreen::toggleSelect(const std::string& id) {
  if (auto it = std::find(selection_.begin(), selection_.end(), id); it != selection_.end()) {
    selection_.erase(it);
    if (selection_.empty()) selectionMode_ = false;
  } else {
    selection_.push_back(id);
    selectionMode_ = true;
  }
  sync();
}

void AdminWallpapersScreen::clearSelection() {
  selectionMode_ = false;
  selection_.clear();
  sync();
}

// The flag keeps category creation, moves and deletes from overlapping. They raise it only after
// their dialogs are answered, and lower it on success and failure alike.
void AdminWallpapersScreen::setBusy(bool on) {
  busy_ = on;
  sync();
}

// The one place that turns the selection, the busy flag and the administrator role into what shows
// and what can be clicked. It changes none of them, so it can be called again at no risk, and
// whoever changes one of them has to call it.
void AdminWallpapersScreen::sync() {
  const bool admin = signedInAdmin(scope_.container());
  title_.set_text(selectionMode_ ? std::to_string(selection_.size()) + (hungarian_ ? " kijelölve" : " selected")
                                 : (hungarian_ ? "Hátterek kezelése" : "Manage wallpapers"));
  select_.set_visible(admin && !selectionMode_);
  for (auto* b : {&cancel_, &move_}) b->set_visible(admin && selectionMode_);
  // While busy the spinner takes the delete button's place. A delete from a tile's own button runs
  // outside selection mode, so there the buttons only grey out.
  delete_.set_visible(admin && selectionMode_ && !busy_);
  deleteSpinner_.set_visible(admin && selectionMode_ && busy_);
  if (busy_)
    deleteSpinner_.start();
  else
    deleteSpinner_.stop();
  // Locked while busy so that the selection can't be dropped under a running request.
  cancel_.set_sensitive(!busy_);
  move_.set_sensitive(!busy_ && !selection_.empty());
  delete_.set_sensitive(!busy_ && !selection_.empty());
  upload_.set_sensitive(!busy_ && !selectionMode_);
  newCategory_.set_sensitive(!busy_ && !selectionMode_);
  for (auto& [id, parts] : tiles_) {
    parts.tile->setSelection(selectionMode_, std::find(selection_.begin(), selection_.end(), id) != selection_.end());
    // The parent is the small box that holds both tile buttons, so this one call hides or shows
    // the pair.
    parts.move->get_parent()->set_visible(!selectionMode_);
    parts.move->set_sensitive(!busy_);
    parts.remove->set_sensitive(!busy_);
  }
}

// Null while the catalog is loading without a value or has failed. The result points into the
// catalog, which a reload can replace, so callers finish with it before their next co_await. It is
// the catalog's allCategories list, not the categories list that rebuild() draws.
const std::vector<ChatBackgroundCategory>* AdminWallpapersScreen::allCategories() const {
  const auto& catalog = const_cast<AdminWallpapersScreen*>(this)->scope_.read(chatBackgroundCatalogProvider);
  const auto* value = catalog.hasError() ? nullptr : catalog.valueOrNull();
  return value ? &value->allCategories : nullptr;
}

// The id the server answered, or the trimmed name when it answered none; none after a failure,
// which the error toast reports.
platform::Task<std::optional<std::string>> AdminWallpapersScreen::postCategory(std::string name) {
  try {
    auto api = scope_.read(apiClientInputProvider);
    // Thrown so that a missing client ends in the same toast as a failed request.
    if (!api) throw std::runtime_error("Not signed in");
    auto post = api->http().post("/api/chat-backgrounds/categories", nlohmann::json{{"name", name}});
    // Nested under a spawned task, so not dropped with it: a failure after the page closed would
    // toast on the gone page.
    const auto res = co_await platform::guarded(tasks_, std::move(post));
    if (res.data.is_object() && res.data.contains("id") && res.data["id"].is_string())
      co_return res.data["id"].get<std::string>();
    co_return name;
  } catch (const platform::OwnerGone&) {
    // Caught ahead of the general handler and passed on, because a toast needs the page that is
    // now gone.
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  co_return std::nullopt;
}

// Asks for a category and gives its id. The "new category" choice goes on to the name dialog and
// postCategory(), whose result is returned instead. No value means cancelled, no catalog, or a
// creation that failed and was already reported, so callers just stop.
platform::Task<std::optional<std::string>> AdminWallpapersScreen::pickDestination(std::string subtitle,
                                                                                  std::string title,
                                                                                  std::set<std::string> excludeIds) {
  const auto* categories = allCategories();
  if (!categories) co_return std::nullopt;
  // Everything the picker needs is copied into items before the first wait, so a catalog reload
  // while it is open does no harm.
  std::vector<WallpaperCategoryPickItem> items;
  for (const auto& c : *categories) {
    WallpaperCategoryPickItem item;
    item.id = c.id;
    item.name = c.displayName;
    if (!c.images.empty()) item.thumbPath = localPathForWallpaperId(c.images.front().id);
    // An excluded category stays in the list but can't be chosen, and its subtitle says why.
    item.enabled = !excludeIds.count(c.id);
    item.subtitle = item.enabled ? wallpaperCategoryCountText(c.images.size(), hungarian_)
                                 : (hungarian_ ? "Már ebben a kategóriában van" : "Already in this category");
    items.push_back(std::move(item));
  }
  auto pick = showWallpaperCategoryPicker(this, std::move(items), std::move(title), std::move(subtitle));
  const auto chosen = co_await platform::guarded(tasks_, std::move(pick));
  // Returns at once for a cancelled picker and for an existing category; only the special choice
  // goes on to ask for a name.
  if (!chosen || *chosen != kNewWallpaperCategoryChoice) co_return chosen;
  auto ask = showWallpaperCategoryNameDialog(this);
  const auto name = co_await platform::guarded(tasks_, std::move(ask));
  if (!name || name->empty()) co_return std::nullopt;
  auto post = postCategory(*name);
  co_return co_await std::move(post);
}

// Nothing is marked busy until a name is given, so cancelling the dialog needs no cleanup.
// postCategory() reports its own failure, which is why there is no error branch here, and the busy
// flag is lowered either way.
platform::Task<void> AdminWallpapersScreen::createCategory() {
  if (busy_) co_return;
  auto ask = showWallpaperCategoryNameDialog(this);
  const auto name = co_await std::move(ask);
  if (!name || name->empty()) co_return;
  setBusy(true);
  auto post = postCategory(*name);
  if (co_await std::move(post)) {
    // The new category isn't added by hand; the catalog is read again and the listener draws the
    // result.
    scope_.container().invalidate(chatBackgroundCatalogProvider);
    AppToast::success(this, hungarian_ ? "Kategória létrehozva" : "Category created");
  }
  setBusy(false);
}

// Settles the destination first, then the files, then runs the upload behind a progress dialog. A
// cancel at any of these questions ends the task without an upload.
platform::Task<void> AdminWallpapersScreen::uploadWallpapers() {
  if (busy_) co_return;
  const auto* categories = allCategories();
  if (!categories) co_return;
  std::optional<std::string> destination;
  // With nothing to choose from, the picker is skipped and the name of a first category is asked
  // for directly.
  if (categories->empty()) {
    auto ask = showWallpaperCategoryNameDialog(this);
    const auto name = co_await std::move(ask);
    if (!name || name->empty()) co_return;
    auto post = postCategory(*name);
    destination = co_await std::move(post);
  } else {
    auto pick = pickDestination(hungarian_ ? "Hova kerüljenek ezek a háttérképek?" : "Pick where these wallpapers should live",
                                hungarian_ ? "Válassz kategóriát" : "Choose category", {});
    destination = co_await std::move(pick);
  }
  if (!destination) co_return;
  auto choose = filePickerOverride() ? filePickerOverride()(this) : chooseImageFiles(this);
  auto picked = co_await std::move(choose);
  // Empty paths are dropped before counting, so the dialog's title names only files that will be
  // sent.
  picked.erase(std::remove_if(picked.begin(), picked.end(), [](const std::string& p) { return p.empty(); }), picked.end());
  if (picked.empty()) co_return;
  const std::string n = std::to_string(picked.size());
  // The client, the destination and the paths are copied into the job, so it doesn't depend on
  // this function's locals.
  auto job = [this, api = scope_.read(apiClientInputProvider), id = *destination,
              picked](WallpaperUploadProgress progress) -> platform::Task<int> {
    if (!api) throw std::runtime_error("Not signed in");
    progress(0.0);
    // Steps of 2 %, each reported once.
    auto last = std::make_shared<double>(0.0);
    // 0.333 rounds to 17 / 50 = 0.34 and is reported; 0.335 rounds to the same step and is not.
    // Since 0 was reported above, fractions below 0.01 stay silent. The last step lives behind a
    // shared pointer so that copies of the callback agree on it.
    auto up = uploadFilesToWallpaperStoreCategory(api, id, picked, [progress, last](double f) {
      const double q = std::round(f * 50) / 50;
      if (q != *last) progress(*last = q);
    });
    const int count = co_await platform::guarded(tasks_, std::move(up));
    // Reached only after the upload has returned its count, so the page reloads when the new
    // pictures are there to be read.
    scope_.container().invalidate(chatBackgroundCatalogProvider);
    co_return count;
  };
  auto run = runWallpaperUploadProgressDialog(
      this, hungarian_ ? n + " háttér feltöltése" : "Uploading " + n + " wallpaper(s)", std::move(job));
  // Without a count there is no success message.
  if (const auto count = co_await std::move(run))
    AppToast::success(this, hungarian_ ? std::to_string(*count) + " háttér feltöltve"
                                       : "Uploaded " + std::to_string(*count) + " wallpaper(s)");
}

// Serves both the bar's delete, with a copy of the selection, and a tile's own button, with a
// single id. The question's wording follows the number of ids.
platform::Task<void> AdminWallpapersScreen::confirmDelete(std::vector<std::string> ids) {
  if (busy_ || ids.empty()) co_return;
  const std::string n = std::to_string(ids.size());
  const std::string message =
      ids.size() == 1 ? (hungarian_ ? "Törlöd ezt a hátteret a boltból mindenki számára?"
                                    : "Delete this wallpaper from the store for everyone?")
                      : (hungarian_ ? "Törlöd a " + n + " hátteret a boltból mindenki számára?"
                                    : "Delete " + n + " wallpapers from the store for everyone?");
  auto ask = showAppConfirmDialog(this, hungarian_ ? "Hátterek törlése?" : "Delete wallpapers?",
                                  hungarian_ ? "Törlés" : "Delete", message, std::nullopt, true, "image-x-generic-symbolic");
  const auto yes = co_await std::move(ask);
  // An empty answer counts as no. The busy flag is read again because it may have changed while
  // the question was open.
  if (!yes || !*yes || busy_) co_return;
  setBusy(true);
  try {
    auto api = scope_.read(apiClientInputProvider);
    if (!api) throw std::runtime_error("Not signed in");
    auto post = api->http().post("/api/chat-backgrounds/images/delete", nlohmann::json{{"ids", ids}});
    const auto res = co_await std::move(post);
    // Counts what the server lists as deleted, not what was asked for: three ids sent and two
    // listed gives "Deleted 2".
    const auto count = std::to_string(listLength(res.data, "deleted"));
    scope_.container().invalidate(chatBackgroundCatalogProvider);
    // Selection mode ends only on success; after a failure the pictures stay selected for another
    // try. The setBusy(false) at the end redraws the bar in both cases.
    selectionMode_ = false;
    selection_.clear();
    AppToast::success(this, hungarian_ ? count + " háttér törölve" : "Deleted " + count + " wallpaper(s)");
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, hungarian_ ? "Nem sikerült törölni a hátteret" : "Couldn't delete wallpaper(s)");
  }
  setBusy(false);
}

// A tile's own Move leaves its category out; one selected picture leaves out the first category
// that holds it; several leave none out.
platform::Task<void> AdminWallpapersScreen::moveIds(std::vector<std::string> ids,
                                                   std::optional<std::string> fromCategoryId) {
  if (busy_ || ids.empty()) co_return;
  std::set<std::string> exclude;
  if (fromCategoryId) {
    exclude.insert(*fromCategoryId);
  } else if (ids.size() == 1) {
    // Needed only to grey out the picture's current category in the picker. If the catalog can't
    // be read at this point, nothing is excluded, and pickDestination() makes its own check.
    if (const auto* categories = allCategories())
      for (const auto& c : *categories)
        if (std::any_of(c.images.begin(), c.images.end(), [&](const auto& i) { return i.id == ids.front(); })) {
          exclude.insert(c.id);
          break;
        }
  }
  auto pick = pickDestination(hungarian_ ? "Hova kerüljenek ezek a háttérképek?" : "Pick where these wallpapers should live",
                              hungarian_ ? "Áthelyezés kategóriába" : "Move to category", exclude);
  const auto destination = co_await std::move(pick);
  // Stops on a cancelled or failed choice, and also if another action became busy while the picker
  // was open.
  if (!destination || busy_) co_return;
  setBusy(true);
  try {
    auto api = scope_.read(apiClientInputProvider);
    if (!api) throw std::runtime_error("Not signed in");
    auto post = api->http().post("/api/chat-backgrounds/images/move",
                                 nlohmann::json{{"ids", ids}, {"categoryId", *destination}});
    const auto res = co_await std::move(post);
    // As with deleting, the number comes from the server's list, so an answer without one reads as
    // 0.
    const auto count = std::to_string(listLength(res.data, "moved"));
    scope_.container().invalidate(chatBackgroundCatalogProvider);
    selectionMode_ = false;
    selection_.clear();
    AppToast::success(this, hungarian_ ? count + " háttér áthelyezve" : "Moved " + count + " wallpaper(s)");
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, hungarian_ ? "Nem sikerült áthelyezni a hátteret" : "Couldn't move wallpaper(s)");
  }
  setBusy(false);
}

}  // namespace vantrel
