/*
 * Shows the vault's items as a media grid with selection, an item menu, deletion, moves to the
 * shelf and a gallery of decrypted copies. Changes of personalVaultProvider arrive in apply(),
 * which refills byId_, chooses the page and refreshes the header; taps, menus and thumbnails then
 * find their item in byId_ by id. User actions run as tasks in tasks_ and wait through life_, so
 * that they stop when the view is gone. selectionMode_ and selected_ steer header and grid,
 * opening_ and moving_ keep a second run out, and progress_ links openGallery() to the veil over
 * the tapped tile.
 */
#include "application/core/common/count_text.h"
#include "application/screens/vault/personal_vault_items_view.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/core/errors/api_error_message.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/shell/time_format.h"
#include "application/core/vault/personal_vault_blob_cache.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/core/vault/vault_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/vault/personal_vault_add_files.h"
#include "application/screens/vault/vault_transfer.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/media/media_bank_chrome.h"
#include "application/widgets/media/media_library_view.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/upload/background_uploads_section.h"
#include "application/widgets/vault/personal_vault_grid_thumb.h"

namespace vantrel {

namespace {

// The reference may point at an argument, so texts joined on the spot, such as the delete counts,
// have to be used within the same statement.
const std::string& tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }

// Handed to the grid as its bottom padding; the quick actions float over the lower right corner of
// the same area.
constexpr double kBottomScrollPadding = 96;
constexpr int kQuickActionsBottom = 16;

// The opening veil over one tile: black at 40 % and a 3 px bar along the bottom, white on 24 %
// white, following the decryption (a sliding segment while the fraction is unknown).
class OpeningVeil : public Gtk::DrawingArea {
 public:
  OpeningVeil(VaultOpeningProgress& progress, std::string itemId) : progress_(progress), itemId_(std::move(itemId)) {
    set_name("PersonalVaultOpeningVeil");
    // thumbnail() calls show_all() on the tile, which would otherwise uncover the veil everywhere;
    // sync() alone decides when it shows.
    set_no_show_all(true);
    // A slot made with mem_fun on a widget disconnects itself when the widget is destroyed, which
    // matters because tiles come and go while the progress object stays.
    progress.changed.connect(sigc::mem_fun(*this, &OpeningVeil::sync));
    // A tile built while its item is already being opened gets its veil at once, without waiting
    // for the next change.
    sync();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->set_source_rgba(0, 0, 0, 0.4);
    cr->paint();
    cr->set_source_rgba(1, 1, 1, 0.24);
    cr->rectangle(0, h - 3, w, 3);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    // Clamped so that a fraction outside 0 to 1 cannot draw past the tile: 0.5 on a tile 200 px
    // wide fills 100 px.
    if (progress_.fraction) {
      cr->rectangle(0, h - 3, w * std::clamp(*progress_.fraction, 0.0, 1.0), 3);
    } else {
      // The clock is in microseconds, so t runs from 0 to 1 every 1.2 seconds. The segment is 0.4
      // of the width and starts from -0.4 up to 1.0 of it: at 100 px it begins at -40, 30 and 100
      // px for t of 0, 0.5 and 1. Both ends lie outside the tile, so the jump back is not seen.
      const double t = static_cast<double>(g_get_monotonic_time() % 1200000) / 1200000.0;
      cr->rectangle((t * 1.4 - 0.4) * w, h - 3, w * 0.4, 3);
    }
    cr->fill();
    return true;
  }

 private:
  // Keeps one frame callback running exactly while this tile is opening with an unknown fraction.
  // tick_ is 0 when none runs, which prevents a second one from being added.
  void sync() {
    const bool mine = progress_.itemId == itemId_;
    set_visible(mine);
    if (mine && !progress_.fraction && !tick_)
      tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // The sliding segment depends on the time alone, so it needs a redraw on every frame to
        // move.
        queue_draw();
        return true;
      });
    // With a known fraction the bar moves only on progress changes, and these already end in the
    // redraw below.
    if ((!mine || progress_.fraction) && tick_) {
      remove_tick_callback(tick_);
      tick_ = 0;
    }
    queue_draw();
  }

  VaultOpeningProgress& progress_;
  std::string itemId_;
  guint tick_ = 0;
};

// The URL stays empty because the gallery is to show a decrypted local file; openGallery() adds
// the path or a way to get it.
GalleryMediaItem galleryItemOf(const PersonalVaultItem& item) {
  GalleryMediaItem g;
  g.id = item.id;
  g.type = item.type;
  g.media.url = "";
  g.media.mimeType = item.meta.mimeType;
  g.media.name = item.meta.name;
  g.createdAt = item.createdAt;
  return g;
}

}  // namespace

// The pages are built first, then the listeners are attached, and the closing calls draw the
// current state.
PersonalVaultItemsView::PersonalVaultItemsView(platform::state::ProviderContainer& container) : scope_(container) {
  set_name("PersonalVaultItemsView");
  header_ = Gtk::make_managed<MediaBankSelectionHeader>();
  // Keeps the show_all() below from revealing the header; rebuildHeader() shows it in selection
  // mode.
  header_->set_no_show_all(true);
  column_.pack_start(*header_, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  // apply() switches pages by these names, so a name changed here has to change there too.
  body_.add(*loader, "loading");
  message_.set_line_wrap(true);
  message_.set_justify(Gtk::JUSTIFY_CENTER);
  body_.add(message_, "error");

  // A widget can have just one parent, so the empty page and the items page each get their own
  // uploads section. A first upload is therefore visible in an empty vault.
  emptyPage_.pack_start(*Gtk::make_managed<BackgroundUploadsSection>(container, BackgroundUploadsScope::personalVault),
                        Gtk::PACK_SHRINK);
  emptyPage_.pack_start(
      *makeMediaBankEmptyHint(tr("Add encrypted photos or videos — they sync across your devices.",
                                 "Adj hozzá titkosított fotókat vagy videókat — szinkronizálódnak az eszközeid között.")),
      Gtk::PACK_SHRINK);
  body_.add(emptyPage_, "empty");

  buildMediaBankOfflineBanner(banner_, bannerText_, [this] {
    auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
    tasks_.spawn(vault.sync());
  });
  itemsPage_.pack_start(banner_, Gtk::PACK_SHRINK);
  itemsPage_.pack_start(*Gtk::make_managed<BackgroundUploadsSection>(container, BackgroundUploadsScope::personalVault),
                        Gtk::PACK_SHRINK);

  MediaLibraryLabels labels;
  labels.all = tr("All", "Mind");
  labels.photos = tr("Photos", "Fotók");
  labels.videos = tr("Videos", "Videók");
  labels.latest = tr("Latest", "Legújabb");
  labels.itemsWord = tr("items", "elem");
  labels.countLabel = [](std::size_t n) { return AppLocalizations::of().mediaBankSectionCount(static_cast<int>(n)); };
  labels.dayLabel = [](Timestamp day) {
    return formatDaySectionLabel(day, AppLocalizations::of().localeName(), tr("Today", "Ma"), tr("Yesterday", "Tegnap"));
  };
  labels.selectAllTooltip = tr("Select all", "Összes kijelölése");
  MediaLibraryCallbacks cb;
  cb.thumbnailBuilder = [this](const MediaLibraryEntry& e, int px) { return thumbnail(e, px); };
  cb.onOpen = [this](const MediaLibraryEntry& e, const std::vector<MediaLibraryEntry>& visible) { openTapped(e, visible); };
  cb.onMenu = [this](const MediaLibraryEntry& e, Gtk::Widget&, double, double) {
    if (auto item = itemById(e.id)) showItemMenu(*item);
  };
  // The grid asks here and keeps no selection of its own, so selected_ is the one place to change.
  cb.isSelected = [this](const std::string& id) {
    return std::find(selected_.begin(), selected_.end(), id) != selected_.end();
  };
  cb.onToggleSelect = [this](const std::string& id) { toggle(id); };
  cb.onSelectMany = [this](const std::vector<std::string>& ids) { selectMany(ids); };
  view_ = Gtk::make_managed<MediaLibraryView>("media-bank-vault-scroll", std::move(labels), std::move(cb),
                                              kBottomScrollPadding);
  itemsPage_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  body_.add(itemsPage_, "items");
  column_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  add(column_);
  // Comes before the calls below, which then set what is hidden or shown for the current state.
  show_all();

  scope_.listen(personalVaultProvider, [this](const auto*, const auto&) { apply(); });
  scope_.listen(vaultVideoUploadModeProvider, [this](const auto*, const auto&) { rebuildQuickActions(); });
  rebuildQuickActions();
  apply();
}

PersonalVaultItemsView::~PersonalVaultItemsView() = default;

void PersonalVaultItemsView::onUnlockedShown() { apply(); }

std::string PersonalVaultItemsView::bodyText() const { return message_.get_text(); }

std::optional<std::string> PersonalVaultItemsView::bannerText() const {
  if (!banner_.get_visible()) return std::nullopt;
  return std::string(bannerText_.get_text());
}

bool PersonalVaultItemsView::headerShown() const { return header_->get_visible(); }
bool PersonalVaultItemsView::quickActionsShown() const { return quick_ && quick_->get_visible(); }

// The cast is needed because the method is const while it reads through a scope that is not. It
// keeps the order of the vault's state and gives an empty list when there is no value.
std::vector<PersonalVaultItem> PersonalVaultItemsView::visibleItems() const {
  const auto& v = const_cast<platform::state::WatchScope&>(scope_).read(personalVaultProvider);
  const auto* state = v.valueOrNull();
  return state ? state->visibleItems() : std::vector<PersonalVaultItem>{};
}

// Returns a copy, because apply() clears the map on every change.
std::optional<PersonalVaultItem> PersonalVaultItemsView::itemById(const std::string& id) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return std::nullopt;
  return it->second;
}

// A value wins over an error, so items already loaded stay visible. The error page is for a vault
// that has no value at all.
void PersonalVaultItemsView::apply() {
  const auto& value = scope_.read(personalVaultProvider);
  const auto* v = value.valueOrNull();
  // Cleared in every state: while loading or after a failure, lookups find nothing and a tap or
  // menu for an old id does nothing.
  byId_.clear();
  if (!v && value.hasError()) {
    message_.set_text(apiErrorMessage(value.errorOrNull()));
    body_.set_visible_child("error");
  } else if (!v) {
    body_.set_visible_child("loading");
  } else {
    const auto visible = v->visibleItems();
    for (const auto& i : visible) byId_[i.id] = i;
    if (visible.empty()) {
      // An empty vault shows its hint alone, even after a failed sync.
      body_.set_visible_child("empty");
    } else {
      // A failed sync with items at hand gives the banner above them, and the next state without
      // an error hides it again.
      banner_.set_visible(v->syncError.has_value());
      if (v->syncError) bannerText_.set_text(*v->syncError);
      std::vector<MediaLibraryEntry> entries;
      entries.reserve(visible.size());
      for (const auto& i : visible) entries.push_back({i.id, i.type, i.createdAt});
      // The grid gets its entries before its page is brought forward.
      view_->update(std::move(entries), selectionMode_, {}, false);
      body_.set_visible_child("items");
    }
  }
  // Runs for every state, because enterSelection() and exitSelection() rely on apply() to refresh
  // the header.
  rebuildHeader();
}

// The mode goes in through the constructor, so a change of mode means a new widget. It is made
// with plain new and not managed, so the old one is removed and deleted by hand.
void PersonalVaultItemsView::rebuildQuickActions() {
  if (quick_) {
    Gtk::Container::remove(*quick_);
    delete quick_;
  }
  const auto mode = scope_.read(vaultVideoUploadModeProvider);
  quick_ = new MediaBankQuickActions([this] { enterSelection(); }, [this] { pickAndUpload(); }, mode, [this] {
    platform::state::notifierOf(scope_.container(), vaultVideoUploadModeProvider).toggle();
  });
  quick_->set_halign(Gtk::ALIGN_END);
  quick_->set_valign(Gtk::ALIGN_END);
  quick_->set_margin_end(4);
  quick_->set_margin_bottom(kQuickActionsBottom);
  // Later show_all() calls leave it alone, so it stays hidden during selection.
  quick_->set_no_show_all(true);
  add_overlay(*quick_);
  quick_->set_visible(!selectionMode_);
}

// Quick actions and selection header take turns: one is shown while the other is hidden.
void PersonalVaultItemsView::rebuildHeader() {
  if (quick_) quick_->set_visible(!selectionMode_);
  if (!selectionMode_) {
    header_->hide();
    return;
  }
  MediaBankSelectionHeader::Actions a;
  a.count = selected_.size();
  a.onCancel = [this] { exitSelection(); };
  a.moveLabel = tr("Move to Shelf", "Áthelyezés a Polcra");
  // With nothing selected, both actions stay unset. While a move is running only the move is left
  // out, and deleting stays possible.
  if (!selected_.empty()) {
    if (!moving_)
      a.onMove = [this] {
        // Collected on the click and not when the header is built, so it uses the items of that
        // moment, in the grid's source order.
        std::vector<PersonalVaultItem> items;
        for (const auto& i : visibleItems())
          if (std::find(selected_.begin(), selected_.end(), i.id) != selected_.end()) items.push_back(i);
        tasks_.spawn(requestMoveToShelf(std::move(items)));
      };
    a.onDelete = [this] { tasks_.spawn(deleteSelected()); };
  }
  header_->set(std::move(a));
  header_->show();
}

void PersonalVaultItemsView::touch() {
  platform::state::notifierOf(scope_.container(), personalVaultSessionProvider).touch();
}

// The quick action starts with no id and an unchanged selection; the item menu passes its item. An
// id already selected is not added twice, which lets toggle() clear it by erasing one entry.
void PersonalVaultItemsView::enterSelection(std::optional<std::string> id) {
  selectionMode_ = true;
  if (id && std::find(selected_.begin(), selected_.end(), *id) == selected_.end()) selected_.push_back(*id);
  apply();
}

// Adds to the current selection instead of replacing it, again without duplicates.
void PersonalVaultItemsView::selectMany(const std::vector<std::string>& ids) {
  selectionMode_ = true;
  for (const auto& id : ids)
    if (std::find(selected_.begin(), selected_.end(), id) == selected_.end()) selected_.push_back(id);
  apply();
}

// The items themselves did not change, so refreshing the marks and the header is enough and
// apply() is not needed. Unselecting the last item leaves selection mode on, with a count of zero.
void PersonalVaultItemsView::toggle(const std::string& id) {
  touch();
  auto it = std::find(selected_.begin(), selected_.end(), id);
  if (it != selected_.end()) selected_.erase(it);
  else selected_.push_back(id);
  view_->refreshSelection();
  rebuildHeader();
}

void PersonalVaultItemsView::exitSelection() {
  // Deletes and moves call this even when they began outside selection mode; then there is nothing
  // to redraw.
  if (!selectionMode_ && selected_.empty()) return;
  selectionMode_ = false;
  selected_.clear();
  apply();
}

// True means the back step was used up here, to leave selection mode; false leaves it to the
// caller.
bool PersonalVaultItemsView::handleBack() {
  if (!selectionMode_) return false;
  exitSelection();
  return true;
}

void PersonalVaultItemsView::pickAndUpload() {
  // The token goes along because the upload jobs may run on after the view is gone.
  tasks_.spawn(pickAndUploadToVault(scope_.container(), this, life_.token()));
}

// An id that is no longer in the map gets no tile content.
Gtk::Widget* PersonalVaultItemsView::thumbnail(const MediaLibraryEntry& entry, int cacheWidth) {
  auto it = byId_.find(entry.id);
  if (it == byId_.end()) return nullptr;
  const auto& item = it->second;
  auto& c = scope_.container();
  // The full copy takes the name the gallery and the moves ask for: the cache renames a copy to
  // the extension asked, so two names for one copy would pull the file from under the other user.
  const std::string fullExtension = personalVaultPlainExtension(item.meta.mimeType, item.meta.name, item.type);
  // Captures the container and copies of the item's values but not the view or the map entry, so a
  // slow decryption does not depend on either.
  PersonalVaultMaterialize materialize = [&c, fullExtension, size = item.meta.size](
                                             PersonalVaultMaterializeRequest r) -> platform::Task<std::string> {
    // The size in the item's metadata is passed for the full copy alone; other slots go without an
    // expected size. An extension already in the request is kept.
    const bool full = r.slot == "full";
    if (full && !r.extension) r.extension = fullExtension;
    auto cache = c.read(personalVaultBlobCacheProvider);
    auto path = co_await cache->materializeUrl(r.nonce.value_or(""), r.extension, r.itemId, r.offline, r.masterKey,
                                               r.url, r.slot, {}, full ? size : std::nullopt);
    co_return path.string();
  };
  PersonalVaultGridThumbSpec spec{item.id, item.type, item.blobUrl, item.thumbUrl, item.blobNonce, item.meta.keepOffline};
  auto* thumb = Gtk::make_managed<PersonalVaultGridThumb>(c, std::move(spec), std::move(materialize), cacheWidth);
  auto* wrap = Gtk::make_managed<Gtk::Overlay>();
  wrap->add(*thumb);
  auto* veil = Gtk::make_managed<OpeningVeil>(progress_, item.id);
  wrap->add_overlay(*veil);
  // The veil lies over the thumbnail, so clicks must pass through it to reach the tile.
  wrap->set_overlay_pass_through(*veil, true);
  wrap->show_all();
  return wrap;
}

// Gives the gallery the same items in the same order as the grid shows them.
void PersonalVaultItemsView::openTapped(const MediaLibraryEntry& entry, const std::vector<MediaLibraryEntry>& visible) {
  if (opening_) return;
  touch();
  std::vector<PersonalVaultItem> items;
  std::size_t index = 0;
  for (const auto& e : visible) {
    auto it = byId_.find(e.id);
    if (it == byId_.end()) continue;
    // The index counts the items kept, not the entries seen: with A, B and C visible, B missing
    // from the map and C tapped, the list is A, C and the index is 1.
    if (e.id == entry.id) index = items.size();
    items.push_back(it->second);
  }
  tasks_.spawn(openGallery(std::move(items), index));
}

// The tapped item is decrypted before the gallery opens, so a failure is told on the grid and no
// empty gallery appears. The others wait until they are shown.
platform::Task<void> PersonalVaultItemsView::openGallery(std::vector<PersonalVaultItem> items, std::size_t index) {
  // Checked here too, because this runs as a task of its own and another opening may have begun
  // since the tap.
  if (opening_) co_return;
  opening_ = true;
  touch();
  auto& c = scope_.container();
  if (!c.read(personalVaultSessionProvider).unlocked() || items.empty()) {
    // The flag is reset by hand because the guard object below does not exist yet.
    opening_ = false;
    co_return;
  }
  // Brought into range before it is used as a subscript; the list is known not to be empty here.
  index = clampGalleryIndex(static_cast<std::int64_t>(index), items.size());
  const PersonalVaultItem tapped = items[index];
  // An unknown fraction at first, so the tile shows the sliding bar until decryption reports a
  // number.
  progress_.set(tapped.id, std::nullopt);
  // Resets the flag and the veil on every way out from here, exceptions included. The token is
  // checked because the coroutine can end after the view is destroyed.
  struct Clear {
    PersonalVaultItemsView* view;
    std::weak_ptr<void> alive;
    ~Clear() {
      if (alive.expired()) return;
      view->opening_ = false;
      if (view->progress_.itemId) view->progress_.set(std::nullopt, std::nullopt);
    }
  } clear{this, life_.token()};
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  std::optional<std::string> path;
  bool damaged = false;
  try {
    auto progress = [this, alive = life_.token(), id = tapped.id](double f) {
      // A late report is dropped when the view is gone or the veil no longer belongs to this item.
      if (!alive.expired() && progress_.itemId == id) progress_.set(id, f);
    };
    path = co_await platform::guarded(life_, vault.materializeItem(tapped, "full", std::move(progress)));
  } catch (const platform::OwnerGone&) {
    // The view no longer exists, so no toast can be shown on it; the exception just ends the task.
    // This handler has to stand before the general one.
    throw;
  } catch (const std::exception& e) {
    path.reset();
    // Tells a damaged file from one that is not available yet, as the two get different messages.
    damaged = isVaultFileDamage(e);
  }
  if (!path) {
    AppToast::error(this,
                    damaged ? tr("Could not open this item — the file is damaged.",
                                 "Nem sikerült megnyitni — a fájl sérült.")
                            : tr("Could not open this item — wait for the upload to finish or check your connection.",
                                 "Nem sikerült megnyitni — várj a feltöltés végére, vagy ellenőrizd a kapcsolatot."),
                    true);
    co_return;
  }
  std::vector<GalleryMediaItem> gallery;
  gallery.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto g = galleryItemOf(items[i]);
    if (i == index) {
      g.localPath = *path;
    } else {
      // Decrypted only when the gallery shows it.
      g.resolveLocalPath = [&c, item = items[i]]() -> platform::Task<std::optional<std::string>> {
        // Works with the container and a copy of the item, not with the view. A failure becomes an
        // empty path, so one item that cannot be decrypted does not throw into the gallery.
        try {
          co_return co_await platform::state::notifierOf(c, personalVaultProvider).materializeItem(item, "full");
        } catch (const std::exception&) {
          co_return std::nullopt;
        }
      };
    }
    gallery.push_back(std::move(g));
  }
  // The veil goes before the gallery covers the grid, while opening_ stays set until the gallery's
  // task ends.
  progress_.set(std::nullopt, std::nullopt);
  auto shown = openChatMediaGallery(index, std::move(gallery), GalleryOpenOptions{});
  co_await platform::guarded(life_, std::move(shown));
}

// The first row offers the opposite of the present setting: an item kept offline gets "online",
// another one gets "offline".
std::vector<std::string> PersonalVaultItemsView::menuRows(const PersonalVaultItem& item) const {
  std::vector<std::string> rows;
  rows.push_back(item.meta.keepOffline ? "online" : "offline");
  for (const char* r : {"select", "move-shelf", "delete"}) rows.emplace_back(r);
  return rows;
}

void PersonalVaultItemsView::showItemMenu(const PersonalVaultItem& item) { tasks_.spawn(showItemMenuTask(item)); }

// Takes the item by value, because the vault can change and refill the map while the sheet is
// open.
platform::Task<void> PersonalVaultItemsView::showItemMenuTask(PersonalVaultItem item) {
  touch();
  struct Row {
    std::string result, title, detail, icon;
  };
  std::vector<Row> rows;
  for (const auto& r : menuRows(item)) {
    if (r == "offline")
      rows.push_back({r, tr("Keep on this device", "Megtartás ezen az eszközön"),
                      tr("Decrypted copy stays after cache clears — re-downloads on other devices when opened.",
                         "A visszafejtett másolat megmarad cache törlés után is — más eszközön megnyitáskor töltődik le."),
                      "folder-download-symbolic"});
    else if (r == "online")
      rows.push_back({r, tr("Online only", "Csak online"),
                      tr("Downloads when you open it; gone from this device when cache is cleared.",
                         "Megnyitáskor töltődik le; cache törléskor eltűnik erről az eszközről."),
                      "weather-overcast-symbolic"});
    else if (r == "select")
      rows.push_back({r, tr("Select", "Kijelölés"), "", "object-select-symbolic"});
    else if (r == "move-shelf")
      rows.push_back({r, tr("Move to Shelf", "Áthelyezés a Polcra"), "", "package-x-generic-symbolic"});
    else
      rows.push_back({r, tr("Delete", "Törlés"), "", "user-trash-symbolic"});
  }
  // Holds its own copy of the rows and so does not depend on this coroutine's locals.
  auto builder = [rows]() -> Gtk::Widget* {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_name("PersonalVaultItemMenu");
    for (const auto& r : rows) {
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_relief(Gtk::RELIEF_NONE);
      b->set_name("vault-menu-" + r.result);
      auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      auto* icon = Gtk::make_managed<Gtk::Image>();
      icon->set_from_icon_name(r.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
      if (r.result == "move-shelf") icon->get_style_context()->add_class("accent");
      line->pack_start(*icon, Gtk::PACK_SHRINK);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* title = Gtk::make_managed<Gtk::Label>(r.title);
      title->set_xalign(0);
      texts->pack_start(*title, Gtk::PACK_SHRINK);
      if (!r.detail.empty()) {
        auto* detail = Gtk::make_managed<Gtk::Label>(r.detail);
        detail->set_xalign(0);
        detail->set_line_wrap(true);
        detail->set_max_width_chars(44);
        detail->get_style_context()->add_class("dim-label");
        texts->pack_start(*detail, Gtk::PACK_SHRINK);
      }
      line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
      b->add(*line);
      // Closes with a std::string, the exact type that the any_cast after the await looks for;
      // another type would read as no choice.
      b->signal_clicked().connect([result = r.result] { closeAppBottomSheet(result); });
      list->pack_start(*b, Gtk::PACK_SHRINK);
    }
    list->show_all();
    AppBottomSheetSurfaceOptions o;
    o.style = AppBottomSheetStyle::picker;
    return Gtk::make_managed<AppBottomSheetSurface>(*list, o);
  };
  auto chosen = co_await platform::guarded(life_, showAppBottomSheet(this, builder, AppBottomSheetStyle::picker));
  const auto* result = std::any_cast<std::string>(&chosen);
  // The sheet was closed without choosing a row.
  if (!result) co_return;
  co_await platform::guarded(life_, runMenuResult(std::move(item), *result));
}

// Carries out the row ids made by menuRows(); an id not listed here does nothing.
platform::Task<void> PersonalVaultItemsView::runMenuResult(PersonalVaultItem item, std::string result) {
  auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
  if (result == "offline" || result == "online") {
    try {
      co_await platform::guarded(life_, vault.setKeepOffline(item.id, result == "offline"));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      g_debug("PersonalVault keep offline failed: %s", e.what());  // the screen reports nothing
    }
  } else if (result == "select") {
    enterSelection(item.id);
  } else if (result == "move-shelf") {
    std::vector<PersonalVaultItem> one(1, item);
    // Takes the same road as a move from the selection, with the same question and the same
    // moving_ guard.
    auto move = requestMoveToShelf(std::move(one));
    co_await platform::guarded(life_, std::move(move));
  } else if (result == "delete") {
    const bool yes = co_await platform::guarded(life_, confirmDelete(1));
    if (!yes) co_return;
    std::vector<std::string> one(1, item.id);
    // The result holds the deletions that were refused, so its size is the number to report.
    const auto refused = co_await platform::guarded(life_, vault.deleteMany(std::move(one)));
    reportRefusedDeletes(refused.size());
  }
}

// Silent when nothing was refused. One item has its own wording; 3 gives "Could not delete 3
// items".
void PersonalVaultItemsView::reportRefusedDeletes(std::size_t count) {
  if (count == 0) return;
  const std::string n = std::to_string(count);
  AppToast::error(this, count == 1 ? tr("Could not delete 1 item", "1 elemet nem sikerült törölni")
                                   : tr("Could not delete " + n + " items", n + " elemet nem sikerült törölni"));
}

platform::Task<bool> PersonalVaultItemsView::confirmDelete(std::size_t count) {
  // A deletion reaches every device of the account and cannot be undone, so it is asked first.
  const std::string n = std::to_string(count);
  auto ask = showAppConfirmDialog(
      this, count == 1 ? tr("Delete from Vault?", "Törlöd a Széfből?") : tr("Delete " + n + " items from Vault?", "Törlöd a(z) " + n + " elemet a Széfből?"),
      tr("Delete", "Törlés"), tr("This cannot be undone.", "Ez nem vonható vissza."), tr("Cancel", "Mégse"), true,
      "user-trash-symbolic");
  const auto ok = co_await platform::guarded(life_, std::move(ask));
  // Only an explicit yes counts; a dialog closed without an answer is a no.
  co_return ok == std::optional<bool>(true);
}

// Works from the visible items, so a selected id that has meanwhile left the vault is not sent. If
// none remain, it leaves selection mode without asking.
platform::Task<void> PersonalVaultItemsView::deleteSelected() {
  std::vector<std::string> ids;
  for (const auto& i : visibleItems())
    if (std::find(selected_.begin(), selected_.end(), i.id) != selected_.end()) ids.push_back(i.id);
  if (ids.empty()) {
    exitSelection();
    co_return;
  }
  const bool yes = co_await platform::guarded(life_, confirmDelete(ids.size()));
  // Declining keeps the selection as it was.
  if (!yes) co_return;
  auto& vault = platform::state::notifierOf(scope_.container(), personalVaultProvider);
  const auto refused = co_await platform::guarded(life_, vault.deleteMany(std::move(ids)));
  // Selection ends even when some deletions were refused; the message then gives their number.
  exitSelection();
  reportRefusedDeletes(refused.size());
}

// Asks first, then moves and reports how many items went and how many stayed. A call during a
// running move, or with no items, ends at once.
platform::Task<void> PersonalVaultItemsView::requestMoveToShelf(std::vector<PersonalVaultItem> items) {
  if (moving_ || items.empty()) co_return;
  auto ask = showAppConfirmDialog(
      this, tr("Move out of Vault?", "Áthelyezed a Széfből?"), tr("Move to Shelf", "Áthelyezés a Polcra"),
      tr("Shelf media is stored without Vault encryption and syncs to your devices. The encrypted Vault source is "
         "removed only after the Shelf upload succeeds.",
         "A Polc médiái Széf-titkosítás nélkül tárolódnak és szinkronizálódnak az eszközeidre. A titkosított "
         "Széf-forrás csak a sikeres Polc-feltöltés után törlődik."),
      tr("Cancel", "Mégse"), false, "package-x-generic-symbolic");
  const auto agreed = co_await platform::guarded(life_, std::move(ask));
  if (agreed != std::optional<bool>(true)) co_return;
  // Set before the header is rebuilt, since the header reads it to withhold the move action.
  moving_ = true;
  rebuildHeader();
  try {
    const auto r = co_await platform::guarded(life_, moveVaultToShelf(scope_.container(), std::move(items)));
    exitSelection();
    const std::string m = std::to_string(r.moved), k = std::to_string(r.kept);
    // One item left behind is enough for the error toast, even when others were moved: 3 moved and
    // 1 kept gives "Moved 3; kept 1 safely in the source".
    if (r.kept != 0)
      AppToast::error(this, tr("Moved " + m + "; kept " + k + " safely in the source",
                               m + " áthelyezve; " + k + " biztonságosan megmaradt a forrásban"));
    else
      AppToast::success(this, tr("Moved " + englishCount(r.moved, "item", "items"), m + " elem áthelyezve"));
  } catch (const platform::OwnerGone&) {
    // Leaves without resetting moving_, which belonged to the view that is gone.
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  // Reached after a success and after an ordinary failure, so the move action comes back in both
  // cases.
  moving_ = false;
  rebuildHeader();
}

}  // namespace vantrel
