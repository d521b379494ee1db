/*
 * Runs a conversation's wallpaper store: rows of photos, the panels that edit its wallpaper, a
 * detail sheet, and a select mode for adding several photos at once. The constructor builds the
 * widgets and then listens to the catalog, the downloads and the conversation's state; render,
 * refreshTiles and refreshPanels redraw from what those hold. A tap downloads a photo or opens its
 * sheet, and the sheet's actions write to the conversation as tasks. The fields downloading_,
 * busy_ and multiBusy_ mark photos being fetched, a sheet action and a group add in progress, and
 * the handlers check them before starting more work.
 */
#include "application/screens/wallpaper/wallpaper_store_screen.h"

#include <algorithm>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/appearance/chat_wallpaper_settings.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/weather/weather_daytime.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/wallpaper/wallpaper_category_row.h"
#include "application/screens/wallpaper/wallpaper_dim_controls.h"
#include "application/screens/wallpaper/wallpaper_settings_panels.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/screens/wallpaper/wallpaper_thumb_image.h"
#include "application/widgets/appearance/chat_look_options_panel.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

void ensureStoreStyles() {
  installStyleSheetOnce(R"css(
    .wallpaper-row-title { font-weight: 600; font-size: 14px; }
    .wallpaper-sheet { background-color: @theme_base_color; border-radius: 20px 20px 0 0; padding: 16px 20px 20px 20px;
                       box-shadow: 0 -4px 16px rgba(0,0,0,0.18); }
    .wallpaper-sheet-title { font-weight: 700; font-size: 17px; }
    .wallpaper-sheet-note { font-size: 12px; opacity: 0.75; }
  )css");
}

// The state's values the store uses, with their defaults when there is none.
struct StoreMeState {
  std::optional<std::string> current;
  std::vector<std::string> playlist;
  std::int64_t rotateSeconds = 60;
  bool shuffle = true;
  double opacity = 0.3;
  WallpaperDimTint tint = WallpaperDimTint::white;
};

// Reads the state afresh and returns a copy, so the result can be held across an await, but a
// later change needs a new call. With no state loaded, the defaults above stand.
StoreMeState storeMeState(platform::state::ProviderContainer& c, const std::string& conversationId) {
  StoreMeState out;
  if (const auto* s = c.read(conversationMeStateProvider(conversationId)).valueOrNull()) {
    out.current = s->wallpaperId;
    out.playlist = resolveChatWallpaperPlaylist(*s);
    out.rotateSeconds = clampWallpaperRotateSeconds(s->wallpaperRotateSeconds.value_or(60));
    // Only a stored false turns shuffle off; an unset value counts as on.
    out.shuffle = s->wallpaperShuffle != std::optional<bool>(false);
    out.opacity = clampWallpaperOpacity(s->wallpaperOpacity.value_or(0.3));
    // A missing or unknown tint name falls back to white.
    out.tint = s->wallpaperDimTint == std::optional<std::string>("gray")    ? WallpaperDimTint::gray
               : s->wallpaperDimTint == std::optional<std::string>("black") ? WallpaperDimTint::black
                                                                            : WallpaperDimTint::white;
  }
  return out;
}

}  // namespace

WallpaperStoreScreen::WallpaperStoreScreen(const AppPage& page)
    : scope_(appProviderContainer()), conversationId_(page.arg), hungarian_(AppLocalizations::of().isHungarian()) {
  ensureStoreStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto t = [this](const char* en, const char* hu) { return std::string(hungarian_ ? hu : en); };

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  back_ = appBarBackButton();
  bar->pack_start(*back_, Gtk::PACK_SHRINK);
  cancelSelect_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  cancelSelect_.set_relief(Gtk::RELIEF_NONE);
  cancelSelect_.set_tooltip_text(t("Cancel", "Mégse"));
  // The show_all at the end of the constructor would reveal this button; marked like this, it
  // stays hidden until applySelectMode shows it. The other widgets with this mark work the same
  // way.
  cancelSelect_.set_no_show_all(true);
  cancelSelect_.signal_clicked().connect([this] { clearSelection(); });
  bar->pack_start(cancelSelect_, Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("app-bar-title");
  title_.set_xalign(0);
  bar->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  select_.set_label(t("Select", "Kiválasztás"));
  select_.set_relief(Gtk::RELIEF_NONE);
  select_.signal_clicked().connect([this] {
    // Starts with nothing selected, while a long press starts with the pressed photo.
    selectMode_ = true;
    selected_.clear();
    applySelectMode();
  });
  bar->pack_end(select_, Gtk::PACK_SHRINK);
  barAdd_.set_label(t("Add to rotation", "Hozzáadás a váltáshoz"));
  barAdd_.set_relief(Gtk::RELIEF_NONE);
  barAdd_.set_no_show_all(true);
  barAdd_.signal_clicked().connect([this] { tasks_.spawn(addSelectedToRotation()); });
  bar->pack_end(barAdd_, Gtk::PACK_SHRINK);
  page_.pack_start(*bar, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  failed_.set_text(t("Couldn't load wallpapers. Check your connection and try again.",
                     "Nem sikerült betölteni a háttereket. Ellenőrizd a kapcsolatot."));
  failed_.set_line_wrap(true);
  failed_.set_justify(Gtk::JUSTIFY_CENTER);
  failed_.set_margin_start(24);
  failed_.set_margin_end(24);
  body_.add(failed_, "failed");
  empty_.set_text(t("No wallpapers yet", "Még nincsenek hátterek"));
  content_.set_margin_start(16);
  content_.set_margin_end(16);
  content_.set_margin_top(12);
  content_.set_margin_bottom(24);
  content_.pack_start(panels_, Gtk::PACK_SHRINK);
  content_.pack_start(rows_, Gtk::PACK_SHRINK);
  empty_.set_margin_top(24);
  empty_.set_margin_bottom(24);
  empty_.set_no_show_all(true);
  content_.pack_start(empty_, Gtk::PACK_SHRINK);
  // The chat look choices follow the rows, also under an empty catalog.
  look_ = std::make_unique<ChatLookOptionsPanel>(scope_.container());
  content_.pack_start(*look_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(content_);
  body_.add(scroller_, "rows");
  page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  // Select mode's bottom bar.
  bottomAdd_.get_style_context()->add_class("suggested-action");
  bottomAdd_.set_image_from_icon_name("media-playlist-repeat-symbolic", Gtk::ICON_SIZE_BUTTON);
  bottomAdd_.set_always_show_image(true);
  bottomAdd_.signal_clicked().connect([this] { tasks_.spawn(addSelectedToRotation()); });
  bottomSpinner_.set_no_show_all(true);
  bottomBox_.set_margin_start(16);
  bottomBox_.set_margin_end(16);
  bottomBox_.set_margin_top(8);
  bottomBox_.set_margin_bottom(12);
  bottomBox_.pack_start(bottomAdd_, Gtk::PACK_EXPAND_WIDGET);
  bottomBox_.pack_start(bottomSpinner_, Gtk::PACK_SHRINK);
  bottomBar_.add(bottomBox_);
  bottomBar_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  page_.pack_start(bottomBar_, Gtk::PACK_SHRINK);
  add(page_);

  // The panels above the rows; each shows only when the conversation's wallpaper calls for it.
  auto open = [this](const ChatBackgroundImage& image) { openSheet(image); };
  // Both panels are built once and later only shown or hidden, so a write running in one of them
  // is not cut off when select mode hides it.
  card_ = std::make_unique<CurrentWallpaperCard>(scope_.container(), conversationId_, hungarian_, open);
  playlist_ = std::make_unique<SelectedWallpapersPanel>(scope_.container(), conversationId_, hungarian_, open);
  card_->set_margin_bottom(8);
  playlist_->set_margin_bottom(8);
  panels_.pack_start(*card_, Gtk::PACK_SHRINK);
  panels_.pack_start(*playlist_, Gtk::PACK_SHRINK);

  // The detail sheet, over the bottom of the page.
  sheetBox_.get_style_context()->add_class("wallpaper-sheet");
  sheetTitle_.set_text(t("Chat wallpaper", "Csevegés háttér"));
  sheetTitle_.get_style_context()->add_class("wallpaper-sheet-title");
  sheetTitle_.set_xalign(0);
  sheetNote_.set_text(t("Only visible to you — others in this chat won't see it",
                        "Csak neked látszik — a beszélgetés többi tagja nem látja"));
  sheetNote_.get_style_context()->add_class("wallpaper-sheet-note");
  sheetNote_.set_xalign(0);
  sheetNote_.set_line_wrap(true);
  useAlone_.set_label(t("Use alone", "Használat egyedül"));
  useAlone_.get_style_context()->add_class("suggested-action");
  addToRotation_.set_label(t("Add to rotation", "Hozzáadás a váltáshoz"));
  remove_.set_label(t("Remove wallpaper", "Háttér eltávolítása"));
  remove_.get_style_context()->add_class("destructive-action");
  remove_.set_no_show_all(true);
  closeSheet_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  closeSheet_.set_relief(Gtk::RELIEF_NONE);
  closeSheet_.set_tooltip_text(t("Cancel", "Mégse"));
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  head->pack_start(sheetTitle_, Gtk::PACK_EXPAND_WIDGET);
  head->pack_end(closeSheet_, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(*head, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(sheetNote_, Gtk::PACK_SHRINK);
  // The preview follows the two controls at once; they save nothing until an action.
  sheetPreview_ = std::make_unique<DimmedWallpaperPreview>(160, 280, 16);
  sheetPreview_->set_halign(Gtk::ALIGN_CENTER);
  sheetBox_.pack_start(*sheetPreview_, Gtk::PACK_SHRINK);
  auto small = [](const std::string& text, const char* cls) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->get_style_context()->add_class(cls);
    return l;
  };
  sheetBox_.pack_start(*small(t("Dim color", "Homály színe"), "wallpaper-panel-heading"), Gtk::PACK_SHRINK);
  sheetBox_.pack_start(*small(t("Wash the photo toward white, gray, or black",
                                "A kép fehér, szürke vagy fekete felé mosódik"),
                              "wallpaper-panel-hint"),
                       Gtk::PACK_SHRINK);
  sheetTints_ = std::make_unique<WallpaperDimTintControl>(sheetTint_, hungarian_, [this](WallpaperDimTint tint) {
    sheetTint_ = tint;
    showSheetLook();
  });
  sheetBox_.pack_start(*sheetTints_, Gtk::PACK_SHRINK);
  auto* dimHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  dimHead->pack_start(*small(t("Dimmer", "Átlátszóság"), "wallpaper-panel-heading"), Gtk::PACK_EXPAND_WIDGET);
  sheetPercent_.get_style_context()->add_class("wallpaper-panel-accent");
  dimHead->pack_end(sheetPercent_, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(*dimHead, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(*small(t("How strong the wallpaper appears behind the chat",
                                "Mennyire látszik a háttér a csevegés mögött"),
                              "wallpaper-panel-hint"),
                       Gtk::PACK_SHRINK);
  auto* advice = small(t("Around 30% usually looks best", "Általában 30% a legjobb"), "wallpaper-panel-hint");
  advice->get_style_context()->add_class("wallpaper-panel-accent");
  sheetBox_.pack_start(*advice, Gtk::PACK_SHRINK);
  auto moved = [this](double v) {
    sheetOpacity_ = v;
    showSheetLook();
  };
  // The same callback serves the drag and its end: both only store the value in sheetOpacity_ and
  // repaint, and the sheet's actions send it later.
  sheetSlider_ = std::make_unique<WallpaperDimmerSlider>(sheetOpacity_, moved, moved);
  sheetBox_.pack_start(*sheetSlider_, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(useAlone_, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(addToRotation_, Gtk::PACK_SHRINK);
  sheetBox_.pack_start(remove_, Gtk::PACK_SHRINK);
  sheet_.add(sheetBox_);
  sheet_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  sheet_.set_transition_duration(200);
  sheet_.set_valign(Gtk::ALIGN_END);
  add_overlay(sheet_);
  useAlone_.signal_clicked().connect([this] { tasks_.spawn(applyAlone()); });
  addToRotation_.signal_clicked().connect([this] { tasks_.spawn(addToRotation()); });
  remove_.signal_clicked().connect([this] { tasks_.spawn(removeWallpaper()); });
  closeSheet_.signal_clicked().connect([this] { closeSheet(); });
  show_all();
  sheet_.set_reveal_child(false);
  // Sets what may be seen at the start, and through refreshPanels hides the panels that show_all
  // has just revealed. It touches the look choices, both panels and the sheet, so all of them must
  // exist by now.
  applySelectMode();

  // A catalog change goes through render and rebuilds the rows. A download or a change of the
  // conversation's state only updates the tiles already there, so they are not built and loaded
  // again.
  scope_.listen(chatBackgroundCatalogProvider, [this](const auto*, const auto&) { render(); });
  scope_.listen(chatWallpaperDownloadsProvider, [this](const auto*, const auto&) { refreshTiles(); });
  scope_.listen(conversationMeStateProvider(conversationId_), [this](const auto*, const auto&) {
    refreshTiles();
    refreshPanels();
  });
  // Draws what the providers hold now, without waiting for a first change.
  render();
}

WallpaperStoreScreen::~WallpaperStoreScreen() = default;  // the panel's type is complete here

// Chooses between the rows, the failure text and the loader. An error wins over an older value,
// and a value wins over loading. "empty" is a state of view_ only: the stack still shows the rows
// page, so the chat look choices stay within reach.
void WallpaperStoreScreen::render() {
  const auto& catalog = scope_.read(chatBackgroundCatalogProvider);
  // A reload keeps the catalog on screen until the new one arrives.
  if (const auto* value = catalog.valueOrNull(); value && !catalog.hasError()) {
    rebuildRows(*value);
    refreshPanels();
    empty_.set_visible(value->categories.empty());
    view_ = value->categories.empty() ? "empty" : "rows";
    body_.set_visible_child("rows");
  } else if (catalog.hasError()) {
    view_ = "failed";
    body_.set_visible_child("failed");
  } else {
    view_ = "loading";
    body_.set_visible_child("loading");
  }
}

// Deletes the rows and builds them again: first a row of new photos if there are any, then one per
// category. A photo can stand in several rows, so tiles_ may hold several tiles for one id.
// titles_ and rowWidgets_ grow together and share an index.
void WallpaperStoreScreen::rebuildRows(const ChatBackgroundCatalog& catalog) {
  for (auto* child : rows_.get_children()) {
    rows_.remove(*child);
    delete child;
  }
  // These hold bare pointers to the widgets just deleted, so they are emptied before anything can
  // reach through them.
  tiles_.clear();
  titles_.clear();
  rowWidgets_.clear();
  auto addRow = [this](const std::string& title, const std::vector<ChatBackgroundImage>& images) {
    auto* row = Gtk::make_managed<WallpaperCategoryRow>(title);
    auto* line = &row->line();
    for (const auto& image : images) {
      auto* tile = Gtk::make_managed<WallpaperStoreTile>(image, hungarian_);
      tile->signalTap().connect([this, tile] { tapped(tile->image()); });
      // Before its download a tile shows the store's thumbnail.
      if (!scope_.read(chatWallpaperDownloadsProvider).count(image.id))
        loadCatalogPicture(tasks_, scope_.container(), image, false, [this, id = image.id](const std::string& path) {
          // Finds the tiles by id when the file arrives, since a rebuild may have deleted the one
          // that asked for it. A tile marked as downloaded in the meantime is skipped, as the
          // thumbnail is meant for the time before that.
          for (auto* t : tilesOf(id))
            if (!t->downloaded()) t->setPicture(path);
        });
      tile->signalLongPress().connect([this, tile] { longPressed(tile->image()); });
      line->pack_start(*tile, Gtk::PACK_SHRINK);
      tiles_.emplace(image.id, tile);
    }
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
    rowWidgets_.push_back(row);
    titles_.push_back(title);
  };
  if (const auto fresh = catalog.newImages(weatherNow()); !fresh.empty()) addRow(hungarian_ ? "Új" : "New", fresh);
  for (const auto& c : catalog.categories) addRow(c.displayName, c.images);
  rows_.show_all();
  refreshTiles();
}

// Sets the marks again from the downloads, the conversation's state and the selection. It must be
// called after a change to downloading_, selected_ or selectMode_, because no listener watches
// those fields.
void WallpaperStoreScreen::refreshTiles() {
  const auto& downloaded = scope_.read(chatWallpaperDownloadsProvider);
  const auto me = storeMeState(scope_.container(), conversationId_);
  std::set<std::string> rotation(me.playlist.begin(), me.playlist.end());
  // The current photo counts as part of the rotation even with an empty playlist, so a wallpaper
  // used alone gets both marks.
  if (isPhotoWallpaperId(me.current)) rotation.insert(*me.current);
  for (auto& [id, tile] : tiles_) {
    tile->setMarks(downloaded.count(id) > 0, downloading_.count(id) > 0, me.current == id, rotation.count(id) > 0);
    tile->setSelection(selectMode_, std::find(selected_.begin(), selected_.end(), id) != selected_.end());
  }
  // The sheet offers removal only for the wallpaper in use. Checking it here keeps the button
  // right when the state changes while the sheet is open.
  if (sheetImage_) remove_.set_visible(me.current == *sheetImage_);
}

std::vector<std::string> WallpaperStoreScreen::rowTitles() const { return titles_; }

WallpaperCategoryRow* WallpaperStoreScreen::row(std::size_t index) const {
  return index < rowWidgets_.size() ? rowWidgets_[index] : nullptr;
}

std::vector<WallpaperStoreTile*> WallpaperStoreScreen::tilesOf(const std::string& imageId) const {
  std::vector<WallpaperStoreTile*> out;
  for (auto [it, end] = tiles_.equal_range(imageId); it != end; ++it) out.push_back(it->second);
  return out;
}

// A photo being fetched ignores taps, in select mode too. Otherwise select mode takes the tap as a
// toggle; outside it, a photo on disk opens its sheet, and another is downloaded first and opens
// its sheet when that succeeds.
void WallpaperStoreScreen::tapped(const ChatBackgroundImage& image) {
  if (downloading_.count(image.id)) return;
  if (selectMode_) {
    toggleSelect(image.id);
    return;
  }
  if (scope_.read(chatWallpaperDownloadsProvider).count(image.id))
    openSheet(image);
  else
    tasks_.spawn(download(image));
}

// Takes the record by value because the tapped tile, which owns the caller's copy, may be deleted
// while the download is awaited.
platform::Task<void> WallpaperStoreScreen::download(ChatBackgroundImage image) {
  downloading_.insert(image.id);
  refreshTiles();
  auto ensure = ensureLocalWallpaperPath(scope_.read(apiClientInputProvider), image.id);
  const auto path = co_await std::move(ensure);
  if (path) {
    platform::state::notifierOf(scope_.container(), chatWallpaperDownloadsProvider).markDownloaded(image.id);
    // openSheet drops the previous hold, so heldBySheet_ must be set after it; set before, this
    // photo's spinner would go at once. If B finishes while A's sheet is open, A's spinner is
    // released and B's is held.
    openSheet(image);
    // The tile keeps its spinner until the sheet that followed is closed.
    heldBySheet_ = image.id;
    refreshTiles();
  } else {
    // No sheet opens on failure, so nothing would release the spinner later; it goes here, and
    // another tap can try again.
    downloading_.erase(image.id);
    refreshTiles();
    AppToast::error(this, hungarian_ ? "Nem sikerült letölteni a hátteret" : "Couldn't download wallpaper");
  }
}

// Ends the spinner kept for the open sheet. It does nothing when the photo was already on disk,
// since only download sets a hold.
void WallpaperStoreScreen::releaseSheetHold() {
  if (!heldBySheet_) return;
  downloading_.erase(*heldBySheet_);
  heldBySheet_.reset();
  refreshTiles();
}

void WallpaperStoreScreen::openSheet(const ChatBackgroundImage& image) {
  releaseSheetHold();
  sheetImageRecord_ = image;
  sheetImage_ = image.id;
  // The current wallpaper's sheet starts at its look; another at 30 % and white.
  const auto me = storeMeState(scope_.container(), conversationId_);
  const bool current = me.current == image.id;
  sheetOpacity_ = current ? me.opacity : 0.3;
  sheetTint_ = current ? me.tint : WallpaperDimTint::white;
  sheetSlider_->setValue(sheetOpacity_);
  sheetPreview_->setPhoto(std::nullopt, 0);
  loadCatalogPicture(tasks_, scope_.container(), image, true, [this, id = image.id](const std::string& path) {
    // Closing the sheet or opening it for another photo changes sheetImage_, so a late picture is
    // dropped. 160 is the preview's requested width; at scale 2 the file is decoded at 320.
    if (sheetImage_ == id) sheetPreview_->setPhoto(path, 160 * get_scale_factor());
  });
  showSheetLook();
  refreshTiles();
  setBusy(false);
  sheet_.set_reveal_child(true);
}

// Clears sheetImage_ as well as hiding the sheet, because the actions, the late-picture check and
// the remove button all take it as the sign of an open sheet.
void WallpaperStoreScreen::closeSheet() {
  sheet_.set_reveal_child(false);
  sheetImage_.reset();
  sheetImageRecord_.reset();
  releaseSheetHold();
}

// The close button goes off with the actions, and so do the chips and the dimmer, so the look on
// show stays the one being written.
void WallpaperStoreScreen::setBusy(bool on) {
  busy_ = on;
  for (auto* b : {&useAlone_, &addToRotation_, &remove_, &closeSheet_}) b->set_sensitive(!on);
  // "Use alone" shows a small spinner instead of its label while an action runs.
  if (on) {
    useAlone_.set_label("");
    useAlone_.set_image(useAloneSpinner_);
    useAloneSpinner_.show();
    useAloneSpinner_.start();
  } else {
    useAloneSpinner_.stop();
    // gtkmm's set_image takes a widget by reference and cannot be given none, so the C call takes
    // the spinner off the button.
    gtk_button_set_image(useAlone_.gobj(), nullptr);
    useAlone_.set_label(hungarian_ ? "Használat egyedül" : "Use alone");
  }
  sheetTints_->set_sensitive(!on);
  sheetSlider_->set_sensitive(!on);
}

void WallpaperStoreScreen::showSheetLook() {
  sheetPreview_->setLook(sheetTint_, sheetOpacity_);
  sheetTints_->setValue(sheetTint_);
  sheetPercent_.set_text(wallpaperOpacityPercent(sheetOpacity_));
}

// Null while the card is hidden, although the object lives as long as the screen.
CurrentWallpaperCard* WallpaperStoreScreen::currentCard() { return card_->get_visible() ? card_.get() : nullptr; }
SelectedWallpapersPanel* WallpaperStoreScreen::rotationPanel() {
  return playlist_->get_visible() ? playlist_.get() : nullptr;
}

// Outside select mode: the rotation panel for a playlist, else the card when the current photo is
// in the catalog, else nothing.
void WallpaperStoreScreen::refreshPanels() {
  const auto& catalog = scope_.read(chatBackgroundCatalogProvider);
  // A failed catalog counts as none even if it still holds an older value, which matches render.
  const ChatBackgroundCatalog* value = catalog.hasError() ? nullptr : catalog.valueOrNull();
  const auto me = storeMeState(scope_.container(), conversationId_);
  const ChatBackgroundImage* image = value ? value->findById(me.current) : nullptr;
  // A rotation needs at least two photos and the card needs an empty playlist, so the two are
  // never shown together. Both need the catalog, from which they take their photos.
  const bool rotation = value && !selectMode_ && me.playlist.size() >= 2;
  const bool single = value && !selectMode_ && me.playlist.empty() && image;
  if (rotation)
    playlist_->setInputs(*value, me.playlist, me.current, me.rotateSeconds, me.shuffle, me.opacity, me.tint);
  // Inputs go in before the panel is made visible, so it appears with current data. A hidden panel
  // is not fed; it catches up here when it is next due to show.
  if (single) card_->setInputs(*image, me.opacity, me.tint);
  playlist_->set_visible(rotation);
  card_->set_visible(single);
}

void WallpaperStoreScreen::longPressed(const ChatBackgroundImage& image) {
  // Turned away during a group add and on a photo being fetched. Otherwise whatever was selected
  // before is replaced by this one photo.
  if (multiBusy_ || downloading_.count(image.id)) return;
  selectMode_ = true;
  selected_ = {image.id};
  applySelectMode();
}

// Keeps the order of selection, which is the order in which the ids are passed on to the rotation.
// Taking out the last photo also leaves select mode: with only a selected, a tap on a empties the
// list and ends the mode.
void WallpaperStoreScreen::toggleSelect(const std::string& id) {
  if (auto at = std::find(selected_.begin(), selected_.end(), id); at != selected_.end()) {
    selected_.erase(at);
    if (selected_.empty()) selectMode_ = false;
  } else {
    selected_.push_back(id);
    selectMode_ = true;
  }
  applySelectMode();
}

void WallpaperStoreScreen::clearSelection() {
  selectMode_ = false;
  selected_.clear();
  applySelectMode();
}

// Turns selectMode_, selected_ and multiBusy_ into what the screen shows; callers change the
// fields first and then call it. With three photos picked, the title reads "3 selected" and the
// bottom button "Add to rotation (3)".
void WallpaperStoreScreen::applySelectMode() {
  auto t = [this](const char* en, const char* hu) { return std::string(hungarian_ ? hu : en); };
  const std::string count = std::to_string(selected_.size());
  title_.set_text(selectMode_ ? count + t(" selected", " kiválasztva") : t("Wallpaper Store", "Háttérbolt"));
  back_->set_visible(!selectMode_);
  cancelSelect_.set_visible(selectMode_);
  cancelSelect_.set_sensitive(!multiBusy_);
  select_.set_visible(!selectMode_);
  barAdd_.set_visible(selectMode_);
  const bool canAdd = !multiBusy_ && !selected_.empty();
  barAdd_.set_sensitive(canAdd);
  bottomAdd_.set_sensitive(canAdd);
  bottomAdd_.set_label(t("Add to rotation", "Hozzáadás a váltáshoz") + (selected_.empty() ? "" : " (" + count + ")"));
  bottomSpinner_.set_visible(multiBusy_);
  if (multiBusy_)
    bottomSpinner_.start();
  else
    bottomSpinner_.stop();
  bottomBar_.set_reveal_child(selectMode_);
  look_->set_visible(!selectMode_);
  // Entering select mode puts the sheet away, which also frees the spinner held for it.
  if (selectMode_ && sheet_.get_reveal_child()) closeSheet();
  refreshPanels();
  refreshTiles();
}

// One image after another: those not yet on disk are downloaded first (a failure ends it all,
// the rotation untouched and the selection kept), then every selected id is offered at once.
platform::Task<void> WallpaperStoreScreen::addSelectedToRotation() {
  // Both add buttons start this, so the flag turns away a second run; an empty selection has
  // nothing to send.
  if (multiBusy_ || selected_.empty()) co_return;
  auto t = [this](const char* en, const char* hu) { return std::string(hungarian_ ? hu : en); };
  // A copy, so a change to the selection during the downloads does not alter the list being
  // walked.
  const std::vector<std::string> ids = selected_;
  multiBusy_ = true;
  applySelectMode();
  try {
    const auto* catalog = scope_.read(chatBackgroundCatalogProvider).valueOrNull();
    if (!catalog) throw std::runtime_error("no catalog");
    // Copied because the provider may replace its catalog during an await, which would leave the
    // pointer dangling.
    const ChatBackgroundCatalog snapshot = *catalog;
    for (const auto& id : ids) {
      const ChatBackgroundImage* image = snapshot.findById(id);
      // An id that the catalog no longer lists or that is already on disk is not fetched, but it
      // stays in ids and is still offered at the end.
      if (!image || scope_.read(chatWallpaperDownloadsProvider).count(id)) continue;
      downloading_.insert(id);
      refreshTiles();
      auto ensure = ensureLocalWallpaperPath(scope_.read(apiClientInputProvider), id);
      const auto path = co_await std::move(ensure);
      // The spinner goes before the result is checked, so a failure does not leave the tile marked
      // as loading.
      downloading_.erase(id);
      refreshTiles();
      if (!path) throw std::runtime_error("download failed");
      // Recorded photo by photo: if a succeeds and b fails, a stays downloaded and a second try
      // goes on with b.
      platform::state::notifierOf(scope_.container(), chatWallpaperDownloadsProvider).markDownloaded(id);
    }
    // Read after the downloads, so the photos are offered with the look the conversation has at
    // that moment, not the one at the click.
    const auto me = storeMeState(scope_.container(), conversationId_);
    const int added =
        co_await addConversationWallpapersToPlaylist(scope_.container(), conversationId_, ids, me.tint, me.opacity);
    // Lowered before clearSelection, which would otherwise draw the busy state once more through
    // applySelectMode.
    multiBusy_ = false;
    clearSelection();
    if (added < 1)
      AppToast::info(this, t("Already in rotation", "Már a váltásban van"));
    else
      AppToast::success(this, hungarian_ ? std::to_string(added) + " háttér hozzáadva a váltáshoz"
                                         : "Added " + std::to_string(added) + " wallpaper(s) to rotation");
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, t("Couldn't update wallpaper", "Nem sikerült frissíteni a hátteret"));
  }
  // Reached after success and failure alike. After a failure this makes the add buttons usable
  // again.
  multiBusy_ = false;
  applySelectMode();
}

// Makes the sheet's photo the wallpaper, with the dimmer and tint chosen on the sheet. On failure
// the sheet is not closed and keeps those settings, so the action can be repeated.
platform::Task<void> WallpaperStoreScreen::applyAlone() {
  if (!sheetImage_ || busy_) co_return;
  setBusy(true);
  try {
    co_await setConversationWallpaper(scope_.container(), conversationId_, *sheetImage_, sheetOpacity_, sheetTint_);
    closeSheet();
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, hungarian_ ? "Nem sikerült frissíteni a hátteret" : "Couldn't update wallpaper");
  }
  // Runs after success too, because the same buttons serve the next photo.
  setBusy(false);
}

platform::Task<void> WallpaperStoreScreen::addToRotation() {
  if (!sheetImage_ || busy_) co_return;
  setBusy(true);
  try {
    // This call takes the tint before the opacity, the reverse of setConversationWallpaper in
    // applyAlone. The result counts the photos added; at 0 the sheet still closes and a message
    // says the photo was already there.
    const int added = co_await addConversationWallpaperToPlaylist(scope_.container(), conversationId_, *sheetImage_,
                                                                  sheetTint_, sheetOpacity_);
    closeSheet();
    if (added < 1) AppToast::info(this, hungarian_ ? "Már a váltásban van" : "Already in rotation");
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, hungarian_ ? "Nem sikerült frissíteni a hátteret" : "Couldn't update wallpaper");
  }
  setBusy(false);
}

platform::Task<void> WallpaperStoreScreen::removeWallpaper() {
  if (!sheetImage_ || busy_) co_return;
  setBusy(true);
  try {
    // No id means no wallpaper. The sheet's photo need not be passed: the button shows only while
    // that photo is the current one, so clearing the conversation's wallpaper is what removes it.
    co_await setConversationWallpaper(scope_.container(), conversationId_, std::nullopt);
    closeSheet();
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, hungarian_ ? "Nem sikerült frissíteni a hátteret" : "Couldn't update wallpaper");
  }
  setBusy(false);
}

}  // namespace vantrel
