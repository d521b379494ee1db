/*
 * Shows the media bank as a library of tiles and runs the actions on them: open, select, save,
 * upload, delete and move to the vault. The bank provider's state reaches apply(), which refills
 * byId_, picks the page to show and feeds the library view, whose callbacks come back here to draw
 * or open tiles. The longer actions are coroutines that work on the providers' notifiers, and the
 * listeners set up in the constructor redraw the result. A change to selection_ or moving_ is not
 * observed, so it must be followed by apply() or rebuildHeader().
 */
#include "application/core/common/count_text.h"
#include "application/screens/media/media_bank_screen.h"

#include <gdkmm/general.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <algorithm>
#include <cmath>

#include "application/core/data/state_inputs.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/gallery/device_gallery.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_provider.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_job.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media/media_bank_wallpaper_upload.h"
#include "application/screens/media/media_save_context.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/services/media/saving/media_metadata_lines.h"
#include "application/services/media/saving/media_saver.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/media/media_bank_chrome.h"
#include "application/widgets/media/media_library_view.h"
#include "application/widgets/media/video_knockout_badge.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/upload/background_uploads_section.h"
#include "application/widgets/upload/composer_upload_bar.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

// While this holds a function, pickAndUploadTask() uses it in place of either real chooser. The
// function-local static is created on first use.
MediaBankFilePicker& testPicker() {
  static MediaBankFilePicker p;
  return p;
}

// The result is a reference that may point at one of the arguments, which are often temporaries.
// Copy it into a string, or use it up within the same full expression.
const std::string& tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }

// The desktop's chooser: several photos and videos by extension; results without a local path
// never reach the list.
platform::Task<std::vector<MediaBankPickedFile>> chooseWithGtk(Gtk::Widget* context) {
  const std::string title = tr("Add media", "Média hozzáadása");
  auto chooser =
      Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, title, tr("Cancel", "Mégse"));
  // Without a context, or with one that is not in a window yet, the chooser opens with no parent.
  if (auto* w = context ? dynamic_cast<Gtk::Window*>(context->get_toplevel()) : nullptr) chooser->set_transient_for(*w);
  chooser->set_select_multiple(true);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(tr("Photos and videos", "Fotók és videók"));
  for (const char* ext : {"jpg", "jpeg", "png", "webp", "gif", "mp4", "mov", "webm", "mkv"}) {
    filter->add_pattern(std::string("*.") + ext);
    std::string upper = ext;
    // Patterns are matched with regard to case, so each extension is added twice, as "*.jpg" and
    // "*.JPG".
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    filter->add_pattern("*." + upper);
  }
  chooser->add_filter(filter);
  auto done = std::make_shared<platform::Completer<std::vector<MediaBankPickedFile>>>();
  auto task = done->task();
  // A raw pointer, because a counted reference held by the chooser's own signal handler would keep
  // the chooser alive for good. The coroutine's `chooser` keeps it alive until the response has
  // arrived.
  auto* raw = chooser.get();
  chooser->signal_response().connect([raw, done](int response) {
    std::vector<MediaBankPickedFile> out;
    // Any other response completes the task with an empty list, so the waiting coroutine always
    // resumes after a response and reads empty as nothing picked.
    if (response == Gtk::RESPONSE_ACCEPT)
      for (const auto& f : raw->get_filenames())
        if (!f.empty()) out.push_back({f, std::string(Glib::path_get_basename(f))});
    done->complete(std::move(out));
  });
  chooser->show();
  co_return co_await std::move(task);
}

// A tile's picture: the thumbnail cropped to cover the tile, a dark poster for a video without
// one, and for a file its icon and name (never handed to a picture decoder).
class BankThumb : public Gtk::DrawingArea {
 public:
  BankThumb(MediaBankTileKind kind, std::string name, bool hq = false, std::optional<std::int64_t> durationMs = {})
      : kind_(kind), name_(std::move(name)), hq_(hq), durationMs_(durationMs) {}
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> p) {
    picture_ = std::move(p);
    queue_draw();
  }
  bool hasPicture() const { return static_cast<bool>(picture_); }
  // Ends with the tile rather than with the screen. thumbnail() ties the picture request to it, so
  // setPicture() is not called on a destroyed tile.
  platform::Lifetime life;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    // GTK 3 rounds the tile's border but clips no child: the picture follows the tile's corners
    // itself (20 in the mosaic, 15 in the grid, less the border's width).
    double r = 0;
    // The nearest ancestor with the tile class decides. Outside a library tile `r` stays 0 and the
    // corners are left square.
    for (Gtk::Widget* p = get_parent(); p; p = p->get_parent())
      if (p->get_style_context()->has_class("media-library-tile")) {
        r = p->get_style_context()->has_class("spotlight") ? 19 : 14;
        break;
      }
    if (r > 0) {
      // Half the shorter side is the largest radius that fits: a tile 24 pixels high gets 12
      // instead of 14 or 19. The four arcs then run clockwise from the top right corner, and cairo
      // joins them with the straight edges.
      r = std::min(r, std::min(w, h) / 2);
      cr->begin_new_sub_path();
      cr->arc(w - r, r, r, -M_PI / 2, 0);
      cr->arc(w - r, h - r, r, 0, M_PI / 2);
      cr->arc(r, h - r, r, M_PI / 2, M_PI);
      cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
      cr->close_path();
      cr->clip();
    }
    if (picture_) {
      // The larger ratio makes the picture cover the tile, and the overhang is split evenly. A
      // 200x100 picture in a 120x120 tile has ratios 0.6 and 1.2, so it is drawn at 240x120 and
      // shifted 60 pixels to the left.
      const double s = std::max(w / picture_->get_width(), h / picture_->get_height());
      cr->save();
      cr->rectangle(0, 0, w, h);
      cr->clip();
      cr->translate((w - picture_->get_width() * s) / 2, (h - picture_->get_height() * s) / 2);
      cr->scale(s, s);
      Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
      cr->paint();
      // Undoes the scale and shift but not the rounded clip set before save(), so marks() works in
      // tile coordinates and still stays inside the corners.
      cr->restore();
    } else {
      // Reached while the picture is loading, after a failed load, or when there is no address to
      // load from. File items do not get here, since thumbnail() gives them a fileTile().
      if (kind_ == MediaBankTileKind::video)
        cr->set_source_rgb(0.16, 0.13, 0.25);
      else
        cr->set_source_rgb(0.95, 0.94, 0.99);
      cr->rectangle(0, 0, w, h);
      cr->fill();
    }
    marks(cr, w, h);
    return true;
  }

  // As the shared-media grid marks its cells: a video's play circle in the middle and its length
  // at the bottom left, an HQ picture's badge there.
  void marks(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
    std::string badge;
    if (kind_ == MediaBankTileKind::video) {
      const double cx = w / 2, cy = h / 2, r = 18;
      cr->set_source_rgba(1, 1, 1, 0.7);
      cr->arc(cx, cy, r, 0, 2 * M_PI);
      cr->fill();
      cr->set_source_rgba(0.1, 0.1, 0.1, 0.75);
      // The triangle reaches 5 pixels left and 9 right of the middle. That puts its centre of
      // mass, not its bounding box, at about the circle's centre, so it looks centred.
      cr->move_to(cx - 5, cy - 8);
      cr->line_to(cx + 9, cy);
      cr->line_to(cx - 5, cy + 8);
      cr->close_path();
      cr->fill();
      // Milliseconds are cut to whole seconds, so 75,400 becomes 75. A missing or zero length
      // gives no badge.
      if (durationMs_ && *durationMs_ > 0) badge = DeviceGallery::formatDuration(*durationMs_ / 1000);
    } else if (hq_) {
      badge = "HQ";
    }
    if (badge.empty()) return;
    const auto [bw, bh] = videoKnockoutBadgeSize(badge);
    // Placed by its lower edge, so the gap to the tile's bottom is 4 pixels for any badge height:
    // with a tile of 120 and a badge of 18 the top is at 98.
    paintVideoKnockoutBadge(cr->cobj(), 5, h - 4 - bh, badge);
  }

 private:
  MediaBankTileKind kind_;
  std::string name_;
  bool hq_;
  std::optional<std::int64_t> durationMs_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

Gtk::Widget* fileTile(const MediaBankItem& item) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  box->set_name("MediaBankFileTile");
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_FILL);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  // Items without a type get the text icon, and items without a name get the translated word for a
  // file.
  const std::string mime = item.media.mimeType.value_or("");
  icon->set_from_icon_name(mime == "application/pdf" ? "x-office-document-symbolic" : "text-x-generic-symbolic",
                           Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(40);
  auto* name = Gtk::make_managed<Gtk::Label>(item.media.name.value_or(tr("File", "Fájl")));
  // Cutting in the middle keeps the extension at the end of a long name readable.
  name->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  name->set_max_width_chars(14);
  name->set_margin_start(8);
  name->set_margin_end(8);
  box->pack_start(*icon, Gtk::PACK_SHRINK);
  box->pack_start(*name, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

// Passing an empty picker brings the real choosers back.
void setMediaBankFilePickerForTesting(MediaBankFilePicker picker) { testPicker() = std::move(picker); }

// Searches the widget tree depth first and stops at the first thumbnail that has its picture. A
// file tile contains no BankThumb, so it answers false.
bool mediaBankTileShowsPicture(Gtk::Widget& tile) {
  if (auto* thumb = dynamic_cast<BankThumb*>(&tile)) return thumb->hasPicture();
  if (auto* c = dynamic_cast<Gtk::Container*>(&tile))
    for (auto* child : c->get_children())
      if (mediaBankTileShowsPicture(*child)) return true;
  return false;
}

MediaBankScreen::MediaBankScreen(platform::state::ProviderContainer& container, std::function<void()> onOpenVault)
    : scope_(container), onOpenVault_(std::move(onOpenVault)) {
  set_name("MediaBankScreen");
  menu_.set_name("MediaBankItemMenu");
  header_ = Gtk::make_managed<MediaBankSelectionHeader>();
  header_->set_no_show_all(true);
  column_.pack_start(*header_, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  message_.set_line_wrap(true);
  message_.set_justify(Gtk::JUSTIFY_CENTER);
  body_.add(message_, "failed");
  errorPage_.set_valign(Gtk::ALIGN_CENTER);
  errorText_.set_line_wrap(true);
  errorText_.set_justify(Gtk::JUSTIFY_CENTER);
  auto* retry = Gtk::make_managed<Gtk::Button>(tr("Retry", "Újra"));
  retry->set_halign(Gtk::ALIGN_CENTER);
  // Shared by the retry button on the error page and the offline banner on the items page; each
  // keeps its own copy of the lambda.
  auto refresh = [this] {
    auto& n = platform::state::notifierOf(scope_.container(), mediaBankProvider);
    tasks_.spawn([&n] { return n.refresh(); });
  };
  retry->signal_clicked().connect(refresh);
  errorPage_.pack_start(errorText_, Gtk::PACK_SHRINK);
  errorPage_.pack_start(*retry, Gtk::PACK_SHRINK);
  body_.add(errorPage_, "error");

  // A widget can have only one parent, so the empty page and the items page each get their own
  // section. Background uploads can thus be shown before the bank has its first item.
  emptyPage_.pack_start(*Gtk::make_managed<BackgroundUploadsSection>(container, BackgroundUploadsScope::mediaBank),
                        Gtk::PACK_SHRINK);
  emptyPage_.pack_start(*makeMediaBankEmptyHint(tr("Add photos or videos here — they sync to all your devices.",
                                                    "Ide tehetsz fotókat és videókat — minden eszközödön megjelennek.")),
                        Gtk::PACK_SHRINK);
  body_.add(emptyPage_, "empty");

  buildMediaBankOfflineBanner(banner_, bannerText_, refresh);
  itemsPage_.pack_start(banner_, Gtk::PACK_SHRINK);
  itemsPage_.pack_start(uploadSlot_, Gtk::PACK_SHRINK);
  itemsPage_.pack_start(*Gtk::make_managed<BackgroundUploadsSection>(container, BackgroundUploadsScope::mediaBank),
                        Gtk::PACK_SHRINK);

  MediaLibraryLabels labels;
  labels.all = tr("All", "Mind");
  labels.photos = tr("Photos", "Fotók");
  labels.videos = tr("Videos", "Videók");
  labels.latest = tr("Latest", "Legújabb");
  labels.itemsWord = tr("items", "elem");
  labels.countLabel = [](std::size_t n) { return tr(englishCount(n, "item", "items"), std::to_string(n) + " elem"); };
  labels.dayLabel = [](Timestamp day) {
    return formatDaySectionLabel(day, AppLocalizations::of().localeName(), tr("Today", "Ma"), tr("Yesterday", "Tegnap"));
  };
  labels.selectAllTooltip = tr("Select all", "Összes kijelölése");
  MediaLibraryCallbacks cb;
  cb.thumbnailBuilder = [this](const MediaLibraryEntry& e, int px) { return thumbnail(e, px); };
  cb.onOpen = [this](const MediaLibraryEntry& e, const std::vector<MediaLibraryEntry>& visible) { openItem(e, visible); };
  cb.onMenu = [this](const MediaLibraryEntry& e, Gtk::Widget& tile, double x, double y) { showItemMenu(e, tile, x, y); };
  cb.isSelected = [this](const std::string& id) { return selection_.contains(id); };
  // A single toggle changes marks and the header only, so it skips apply(), which would refill
  // byId_ and hand the view its whole list again. Selecting many goes through apply().
  cb.onToggleSelect = [this](const std::string& id) {
    selection_.toggle(id);
    view_->refreshSelection();
    rebuildHeader();
  };
  cb.onSelectMany = [this](const std::vector<std::string>& ids) {
    selection_.selectMany(ids);
    apply();
  };
  view_ = Gtk::make_managed<MediaLibraryView>(kMediaBankShelfScrollKey, std::move(labels), std::move(cb),
                                              kBottomScrollPadding);
  itemsPage_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  body_.add(itemsPage_, "items");
  column_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  add(column_);

  quick_ = Gtk::make_managed<MediaBankQuickActions>([this] { enterSelection(); }, [this] { pickAndUpload(); });
  quick_->set_halign(Gtk::ALIGN_END);
  quick_->set_valign(Gtk::ALIGN_END);
  quick_->set_margin_end(4);
  quick_->set_margin_bottom(kQuickActionsBottom);
  // rebuildHeader() owns the visibility: the quick actions are shown outside selection mode and
  // the header inside it.
  quick_->set_no_show_all(true);
  add_overlay(*quick_);

  show_all();
  // Escape in selection mode leaves it and stays on the screen.
  add_events(Gdk::KEY_PRESS_MASK);
  // The handler consumes the key only when handleBack() had a selection to leave; otherwise Escape
  // goes on to the other handlers. The `false` connects it ahead of the default handler.
  signal_key_press_event().connect([this](GdkEventKey* e) { return e->keyval == GDK_KEY_Escape && handleBack(); },
                                   false);
  scope_.listen(mediaBankProvider, [this](const auto*, const auto&) { apply(); });
  scope_.listen(mediaUploadQueueProvider, [this](const auto*, const auto&) { applyUpload(); });
  // An unlock of the visit the user agreed to a move in runs that move, after this frame.
  scope_.listen(personalVaultSessionProvider, [this](const PersonalVaultSessionState* before,
                                                      const PersonalVaultSessionState& now) {
    // `before` can be null, which counts as locked. Without ids there is no move to run for this
    // change.
    auto ids = pendingMove_.onLockChange(before && before->unlocked(), now.unlocked());
    if (!ids) return;
    // The ids are matched against the items loaded now, so one that has left the bank since the
    // user agreed drops out of the move.
    auto items = mediaBankItemsWithIds(loadedItems(), *ids);
    Glib::signal_idle().connect_once([this, items = std::move(items), alive = life_.token()]() mutable {
      // The idle callback may run after the screen is destroyed, so the token is tested before
      // tasks_ or any other member is touched.
      if (!alive.expired()) tasks_.spawn(moveToVault(std::move(items)));
    });
  });
  apply();
  applyUpload();
}

// Destroying the tiles can unmap them, and the handler would then call into menu_ while the
// members are being torn down. Disconnecting in the body comes before any member is destroyed.
MediaBankScreen::~MediaBankScreen() { menuTileGone_.disconnect(); }

std::shared_ptr<ApiClient> MediaBankScreen::api() const {
  auto& c = const_cast<platform::state::WatchScope&>(scope_).container();
  // A client supplied through the input provider takes precedence; the general provider is read
  // only when that one is null.
  auto api = c.read(apiClientInputProvider);
  return api ? api : c.read(apiProvider);
}

// Returns copies, so that an action can hold its items across dialogs and network waits while the
// provider's state changes. Before the first successful load the list is empty.
std::vector<MediaBankItem> MediaBankScreen::loadedItems() const {
  const auto* v = const_cast<platform::state::WatchScope&>(scope_).read(mediaBankProvider).valueOrNull();
  return v ? std::vector<MediaBankItem>(v->items.begin(), v->items.end()) : std::vector<MediaBankItem>{};
}

bool MediaBankScreen::headerShown() const { return header_->get_visible(); }

std::optional<std::string> MediaBankScreen::uploadBarLabel() const {
  if (!uploadBar_) return std::nullopt;
  return uploadBar_->labelText();
}

std::optional<std::string> MediaBankScreen::bannerText() const {
  if (!banner_.get_visible()) return std::nullopt;
  return std::string(bannerText_.get_text());
}

// Chooses the page from value, items and error together. No value means "failed" or "loading"; a
// value without items means "error" or "empty"; and with items an error only adds the banner, so a
// failed refresh does not take loaded media off the screen.
void MediaBankScreen::apply() {
  const auto& bank = scope_.read(mediaBankProvider);
  const MediaBankViewState* v = bank.valueOrNull();
  // Refilled before view_->update(), because thumbnail(), which builds the tiles, looks its items
  // up here. Entries for removed items go at the same time.
  byId_.clear();
  if (v)
    for (const auto& i : v->items) byId_[i.id] = i;
  if (!v && bank.hasError()) {
    message_.set_text(apiErrorMessage(bank.errorOrNull()));
    body_.set_visible_child("failed");
  } else if (!v) {
    body_.set_visible_child("loading");
  } else if (v->items.empty() && v->error) {
    errorText_.set_text(*v->error);
    body_.set_visible_child("error");
  } else if (v->items.empty()) {
    body_.set_visible_child("empty");
  } else {
    banner_.set_visible(v->error.has_value());
    if (v->error) bannerText_.set_text(*v->error);
    std::vector<MediaLibraryEntry> entries;
    entries.reserve(v->items.size());
    for (const auto& i : v->items) entries.push_back({i.id, i.type, i.createdAt});
    // Left empty when there is nothing more to load, which is how the view learns that the list is
    // complete.
    std::function<void()> more;
    if (v->hasMore)
      more = [this] {
        auto& n = platform::state::notifierOf(scope_.container(), mediaBankProvider);
        tasks_.spawn([&n] { return n.loadMore(); });
      };
    view_->update(std::move(entries), selection_.active(), std::move(more), v->loadingMore);
    body_.set_visible_child("items");
  }
  rebuildHeader();
}

// Keeps one bar for the first active job that carries this screen's foreground key. A job that
// finishes, or loses the key or its active state, takes the bar away on the next change of the
// queue.
void MediaBankScreen::applyUpload() {
  const MediaUploadJobState* job = nullptr;
  for (const auto& j : scope_.read(mediaUploadQueueProvider))
    if (j.foregroundKey && *j.foregroundKey == kMediaBankForegroundKey && j.isActive()) {
      job = &j;
      break;
    }
  if (!job) {
    if (uploadBar_) {
      // The bar is created with plain `new` and is not managed, so taking it out of the slot does
      // not free it and it is deleted here.
      uploadSlot_.remove(*uploadBar_);
      delete uploadBar_;
      uploadBar_ = nullptr;
    }
    foregroundJob_.reset();
    return;
  }
  // A copy, because `job` points into the provider's list, while the bar's callbacks live on after
  // this call.
  const std::string id = job->id;
  // The cancel and background callbacks are bound to one job id, so another job needs a new bar.
  // For the same job the widget stays and only its progress and label change below.
  if (!uploadBar_ || foregroundJob_ != id) {
    if (uploadBar_) {
      uploadSlot_.remove(*uploadBar_);
      delete uploadBar_;
    }
    auto& c = scope_.container();
    uploadBar_ = new ComposerUploadBar(
        [&c, id] { platform::state::notifierOf(c, mediaUploadQueueProvider).cancel(id); },
        [&c, id] { platform::state::notifierOf(c, mediaUploadQueueProvider).sendToBackground(id); },
        tr("Cancel", "Mégse"), tr("Background", "Háttér"));
    uploadSlot_.pack_start(*uploadBar_, Gtk::PACK_SHRINK);
    uploadBar_->show_all();
    foregroundJob_ = id;
  }
  uploadBar_->setProgress(job->progress, mediaUploadBarLabel(AppLocalizations::of(), *job, tr("Uploading…", "Feltöltés…")));
}

// Run after each change of the selection or of moving_. An action left unset is not offered: with
// selection mode on and nothing selected, only cancel has a callback.
void MediaBankScreen::rebuildHeader() {
  quick_->set_visible(!selection_.active());
  if (!selection_.active()) {
    header_->hide();
    return;
  }
  MediaBankSelectionHeader::Actions a;
  a.count = selection_.ids().size();
  a.onCancel = [this] { exitSelection(); };
  a.moveLabel = tr("Move to Vault", "Áthelyezés a Széfbe");
  if (!selection_.ids().empty()) {
    // The items and the selection are read when the button is pressed, not when the header is
    // built.
    a.onDownload = [this] { tasks_.spawn(downloadSelected(loadedItems())); };
    // No second move can be started from the header while one runs, and none at all without the
    // vault's transfer port.
    if (!moving_ && vaultTransferPort())
      a.onMove = [this] { tasks_.spawn(requestMoveToVault(mediaBankItemsWithIds(loadedItems(), selection_.ids()))); };
    a.onDelete = [this] { tasks_.spawn(deleteSelected(loadedItems())); };
  }
  header_->set(std::move(a));
  header_->show();
}

// Without an id the mode starts with no item named, as the quick action does; the item menu passes
// the item it was opened on.
void MediaBankScreen::enterSelection(std::optional<std::string> id) {
  selection_.enter(id);
  apply();
}

void MediaBankScreen::exitSelection() {
  if (!selection_.active() && selection_.ids().empty()) return;
  selection_.exit();
  apply();
}

// Tells the caller whether the press was used up. The Escape handler and the hub's handleBack()
// both rely on that answer.
bool MediaBankScreen::handleBack() {
  if (!selection_.active()) return false;
  exitSelection();
  return true;
}

// Called by the view for each tile it builds. It returns a managed widget at once and lets the
// picture arrive later; an id that has left byId_ gives null.
Gtk::Widget* MediaBankScreen::thumbnail(const MediaLibraryEntry& entry, int cacheWidth) {
  auto it = byId_.find(entry.id);
  if (it == byId_.end()) return nullptr;
  const MediaBankItem& item = it->second;
  const auto kind = mediaBankTileKind(item);
  if (kind == MediaBankTileKind::file) return fileTile(item);
  auto* thumb = Gtk::make_managed<BankThumb>(kind, item.media.name.value_or(""),
                                             kind == MediaBankTileKind::picture && item.media.hasHqOriginal(),
                                             item.media.durationMs);
  // A picture without a thumbnail falls back to its full address. A video without one gets an
  // empty string, so nothing is requested and the dark poster stays.
  const std::string url = item.media.thumbUrl.value_or(kind == MediaBankTileKind::picture ? item.media.url : "");
  if (!url.empty()) {
    // The tile dies with a rebuild; its picture request then lands nowhere.
    auto load = [](std::shared_ptr<ApiClient> api, std::string url, int px, BankThumb* thumb) -> platform::Task<void> {
      try {
        auto picture = co_await platform::guarded(thumb->life, fetchCachedPicture(std::move(api), std::move(url), px, px));
        if (picture) thumb->setPicture(picture);
      } catch (const std::exception& e) {
        g_debug("media bank tile: %s", e.what());
      } catch (const Glib::Error& e) {
        g_debug("media bank tile: %s", e.what().c_str());
      }
    };
    tasks_.spawn(load(api(), url, cacheWidth, thumb));
  }
  return thumb;
}

void MediaBankScreen::openItem(const MediaLibraryEntry& entry, const std::vector<MediaLibraryEntry>& visible) {
  auto it = byId_.find(entry.id);
  if (it == byId_.end()) return;
  if (mediaBankTileKind(it->second) == MediaBankTileKind::file) {
    // A file opens in its viewer or with the system's default application, never the gallery.
    tasks_.spawn(openMediaFile(this, it->second.media, it->second.id));
    return;
  }
  std::vector<GalleryMediaItem> items;
  std::size_t start = 0;
  for (const auto& e : visible) {
    auto found = byId_.find(e.id);
    if (found == byId_.end() || mediaBankTileKind(found->second) == MediaBankTileKind::file) continue;
    // The start is counted among the items kept so far, because files are skipped. With a picture,
    // a file and a second picture visible, tapping the last one gives 1, not 2.
    if (e.id == entry.id) start = items.size();
    GalleryMediaItem g;
    g.id = found->second.id;
    g.type = found->second.type;
    g.media = found->second.media;
    items.push_back(std::move(g));
  }
  openChatMediaGallery(start, std::move(items)).detach();
}

bool MediaBankScreen::isAdmin() const {
  // The signed-in user as the data layer holds it (bound from the session).
  const auto& me = const_cast<platform::state::WatchScope&>(scope_).read(signedInUserInputProvider);
  // With nobody signed in the answer is false.
  return me && me->isAdmin();
}

// The translated labels double as the commands: runMenuEntry() compares against the same text
// pairs, and showItemMenuTask() does so for the destructive style. A wording changed here must be
// changed there too, or the entry does nothing.
std::vector<std::string> MediaBankScreen::menuEntries(const MediaBankItem& item, std::size_t loadedCount) const {
  std::vector<std::string> out = {tr("Select", "Kijelölés"), tr("Save to device", "Mentés az eszközre"),
                                  tr("Copy to clipboard", "Másolás a vágólapra")};
  // Moves need the vault's side; without it the entry is left out rather than failing.
  if (vaultTransferPort()) out.push_back(tr("Move to Vault", "Áthelyezés a Széfbe"));
  if (item.type == "image" && isAdmin())
    out.push_back(tr("Upload to wallpaper store", "Feltöltés a háttérkép-tárba"));
  out.push_back(tr("Delete", "Törlés"));
  // With a single loaded item "Delete" already covers it, so the entry appears from two items on.
  if (loadedCount > 1) out.push_back(tr("Remove all", "Összes törlése"));
  return out;
}

// Receives the item and the count as they were when the menu was opened. A label that matches no
// branch is ignored.
void MediaBankScreen::runMenuEntry(const MediaBankItem& item, std::size_t loadedCount, const std::string& entry) {
  if (entry == tr("Select", "Kijelölés")) {
    enterSelection(item.id);
  } else if (entry == tr("Save to device", "Mentés az eszközre")) {
    tasks_.spawn(saveMediaToDevice(screenMediaSaveContext(this, life_.token(), api()), api(), item.media, item.type));
  } else if (entry == tr("Copy to clipboard", "Másolás a vágólapra")) {
    tasks_.spawn(copyMediaToClipboard(screenMediaSaveContext(this, life_.token(), api()), api(), item.media, item.type));
  } else if (entry == tr("Move to Vault", "Áthelyezés a Széfbe")) {
    tasks_.spawn(requestMoveToVault({item}));
  } else if (entry == tr("Upload to wallpaper store", "Feltöltés a háttérkép-tárba")) {
    tasks_.spawn(uploadToWallpaperStore(item));
  } else if (entry == tr("Delete", "Törlés")) {
    tasks_.spawn(confirmDelete(item));
  } else if (entry == tr("Remove all", "Összes törlése")) {
    tasks_.spawn(confirmRemoveAll(loadedCount));
  }
}

void MediaBankScreen::showItemMenu(const MediaLibraryEntry& entry, Gtk::Widget& tile, double x, double y) {
  auto it = byId_.find(entry.id);
  if (it == byId_.end()) return;
  // The item is passed by value, because the map entry behind `it` may be gone once the task
  // resumes from its wait.
  tasks_.spawn(showItemMenuTask(it->second, byId_.size(), &tile, x, y));
}

platform::Task<void> MediaBankScreen::showItemMenuTask(MediaBankItem item, std::size_t count, Gtk::Widget* tile,
                                                       double x, double y) {
  const auto& t = AppLocalizations::of();
  auto build = buildMediaMetadataMenuLines(t.isHungarian(), t.localeName(), item.media, api(), item.type);
  const auto lines = co_await platform::guarded(life_, std::move(build));
  // The grid may have been rebuilt meanwhile: then the pressed tile is gone.
  const auto tiles = view_->tiles();
  // `tile` is only compared as an address until it is found among the current tiles; get_mapped()
  // is called after that, so a destroyed tile is never dereferenced. A tile on a hidden page is
  // still listed but not mapped, and gets no menu.
  if (std::find(tiles.begin(), tiles.end(), tile) == tiles.end() || !tile->get_mapped()) co_return;
  // Drops the link to the previous tile first; otherwise its unmap would hide the menu that now
  // belongs to another tile.
  menuTileGone_.disconnect();
  menu_.popdown();
  // A popover holds a single child, so the old content has to go before the new box is added.
  if (auto* old = menu_.get_child()) discardChild(menu_, *old);
  menu_.set_relative_to(*tile);
  // A tile that leaves the screen (a rebuild, the other realm) closes its menu at once.
  menuTileGone_ = tile->signal_unmap().connect([this] { menu_.hide(); });
  // A one-pixel rectangle in the tile's own coordinates makes the menu point at the spot that was
  // pressed instead of the whole tile.
  Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
  menu_.set_pointing_to(at);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->set_margin_top(6);
  box->set_margin_bottom(6);
  for (const auto& l : lines) {
    auto* row = Gtk::make_managed<Gtk::Label>(l.label + ": " + l.value);
    row->set_xalign(0);
    row->set_margin_start(12);
    row->set_margin_end(12);
    row->get_style_context()->add_class("dim-label");
    box->pack_start(*row, Gtk::PACK_SHRINK);
  }
  for (const auto& label : menuEntries(item, count)) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_relief(Gtk::RELIEF_NONE);
    const bool destructive = label == tr("Delete", "Törlés") || label == tr("Remove all", "Összes törlése");
    b->get_style_context()->add_class(destructive ? "destructive-action" : "flat");
    // Item, count and label are captured by value, so the entry still works if the bank's list
    // changes while the menu is open.
    b->signal_clicked().connect([this, item, count, label] {
      menu_.popdown();
      runMenuEntry(item, count, label);
    });
    box->pack_start(*b, Gtk::PACK_SHRINK);
  }
  menu_.add(*box);
  box->show_all();
  menu_.popup();
}

void MediaBankScreen::pickAndUpload() { tasks_.spawn(pickAndUploadTask()); }

platform::Task<void> MediaBankScreen::pickAndUploadTask() {
  std::vector<MediaBankPickedFile> files;
  // The picker set for testing comes first, then the Ubuntu Touch gallery in such a session, then
  // the GTK chooser. Each ends in the same list of paths and names, and a cancelled choice leaves
  // it empty.
  if (testPicker()) {
    files = co_await platform::guarded(life_, testPicker()(this));
  } else if (isUbuntuTouchSession()) {
    const std::string title = tr("Add media", "Média hozzáadása");
    auto picked = co_await platform::guarded(life_, pickUbuntuTouchGalleryItems(title, title));
    if (picked)
      for (const auto& i : *picked) files.push_back({i.path, i.name});
  } else {
    files = co_await platform::guarded(life_, chooseWithGtk(this));
  }
  // An entry without a path has nothing to upload, and with none left the queue is not touched.
  std::erase_if(files, [](const MediaBankPickedFile& f) { return f.path.empty(); });
  if (!files.empty()) uploadPaths(std::move(files));
}

void MediaBankScreen::uploadPaths(std::vector<MediaBankPickedFile> files) {
  auto& c = scope_.container();
  auto& queue = platform::state::notifierOf(c, mediaUploadQueueProvider);
  bool first = true;
  for (auto& f : files) {
    // Made once per file and captured by `run`, so calling the same work again would send the same
    // id.
    const std::string clientUploadId = MediaService::newMediaBankClientUploadId();
    // Falls back to the last part of the path: "/tmp/a.jpg" gives "a.jpg". Without a slash
    // find_last_of() returns npos, and npos + 1 wraps to 0, so the whole path is used.
    const std::string name = !f.name.empty() ? f.name : f.path.substr(f.path.find_last_of('/') + 1);
    std::optional<std::string> foreground;
    // Only the first file of a batch carries the key that applyUpload() looks for. Of three picked
    // files, one drives the bar on this screen and two are queued without it.
    if (first) foreground = kMediaBankForegroundKey;
    first = false;
    const std::string path = f.path;
    // Captures the container and not `this`, so an upload does not depend on the screen staying
    // open. The captures live in the lambda object and not in the coroutine's frame, so the queue
    // has to keep `run` while its task is running.
    MediaUploadWork run = [&c, path, clientUploadId, name](platform::CancellationToken cancel,
                                                          UploadProgressFn progress) -> platform::Task<void> {
      auto& bank = platform::state::notifierOf(c, mediaBankProvider);
      co_await bank.uploadFile(path, std::move(cancel), clientUploadId, name, std::move(progress));
    };
    MediaUploadEnqueueOptions options;
    // A job can fail after the screen has closed, so the token is tested before `this` serves as
    // the toast's context.
    options.onError = [this, alive = life_.token()](std::exception_ptr, const std::string& text) {
      if (!alive.expired()) AppToast::error(this, text);
    };
    queue.enqueue(std::string(kMediaBankUploadConversation), mediaUploadKindFromPath(path), name, path, foreground,
                  std::move(run), std::move(options));
  }
}

platform::Task<void> MediaBankScreen::uploadToWallpaperStore(MediaBankItem item) {
  auto upload = uploadMediaBankItemToWallpaperStore(this, api(), std::move(item), isAdmin());
  const auto count = co_await platform::guarded(life_, std::move(upload));
  // No count means there is no result to announce, so the method ends without a toast.
  if (!count) co_return;
  const std::string n = std::to_string(*count);
  AppToast::success(this, tr("Uploaded " + n + " wallpaper(s)", n + " háttér feltöltve"));
}

platform::Task<void> MediaBankScreen::confirmDelete(MediaBankItem item) {
  auto ask = showAppConfirmDialog(this, tr("Delete from Media Bank?", "Törlöd a média bankból?"), tr("Delete", "Törlés"),
                                  {}, tr("Cancel", "Mégse"), true, "user-trash-symbolic");
  const auto ok = co_await platform::guarded(life_, std::move(ask));
  // A dialog closed without an answer yields no value, which counts as a refusal. The other
  // confirmations here read their answers the same way.
  if (!ok.value_or(false)) co_return;
  try {
    auto& n = platform::state::notifierOf(scope_.container(), mediaBankProvider);
    co_await platform::guarded(life_, n.deleteItem(item.id));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

// Asks twice, and a refusal at either step ends it. `n` is the number of items loaded when the
// menu was opened and serves only the wording of the second question; deleteAll() is given neither
// ids nor a count.
platform::Task<void> MediaBankScreen::confirmRemoveAll(std::size_t n) {
  auto first = showAppConfirmDialog(
      this, tr("Remove all from Media Bank?", "Minden törlése a média bankból?"), tr("Remove all", "Összes törlése"),
      tr("Every photo and video in your Media Bank will be deleted on all devices.",
         "A média bank minden fotója és videója törlődik minden eszközön."),
      tr("Cancel", "Mégse"), true, "edit-clear-all-symbolic");
  if (!(co_await platform::guarded(life_, std::move(first))).value_or(false)) co_return;
  const std::string count = std::to_string(n);
  auto second = showAppConfirmDialog(
      this, tr("Delete everything?", "Mindent törlünk?"), tr("Remove all", "Összes törlése"),
      tr("This cannot be undone. " + englishCount(n, "item", "items") + " will" +
             " be permanently deleted.",
         "Ez nem vonható vissza. " + count + " elem véglegesen törlődik."),
      tr("Cancel", "Mégse"), true, "dialog-warning-symbolic");
  if (!(co_await platform::guarded(life_, std::move(second))).value_or(false)) co_return;
  try {
    auto& bank = platform::state::notifierOf(scope_.container(), mediaBankProvider);
    co_await platform::guarded(life_, bank.deleteAll());
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

platform::Task<void> MediaBankScreen::deleteSelected(std::vector<MediaBankItem> loaded) {
  std::set<std::string> ids;
  // Keeps only selected ids that are still loaded, so the question names the number that will be
  // sent: with three selected and one gone, it asks about two. If none is left, selection mode
  // simply ends.
  for (const auto& i : mediaBankItemsWithIds(loaded, selection_.ids())) ids.insert(i.id);
  if (ids.empty()) {
    exitSelection();
    co_return;
  }
  const std::string n = std::to_string(ids.size());
  auto ask = showAppConfirmDialog(this, tr("Delete selected?", "Kijelöltek törlése?"), tr("Delete", "Törlés"),
                                  tr("Delete " + englishCount(ids.size(), "item", "items") + " from Media Bank?", "Törlöd a(z) " + n + " elemet a média bankból?"),
                                  tr("Cancel", "Mégse"), true, "user-trash-symbolic");
  if (!(co_await platform::guarded(life_, std::move(ask))).value_or(false)) co_return;
  // Comes after the yes, so a refusal keeps the selection. `ids` is a separate set, so clearing
  // the selection does not empty the request below.
  exitSelection();
  try {
    auto& bank = platform::state::notifierOf(scope_.container(), mediaBankProvider);
    co_await platform::guarded(life_, bank.deleteMany(ids));
    AppToast::success(this, tr("Deleted " + englishCount(ids.size(), "item", "items"), n + " elem törölve"));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
}

platform::Task<void> MediaBankScreen::downloadSelected(std::vector<MediaBankItem> loaded) {
  const auto items = mediaBankItemsWithIds(loaded, selection_.ids());
  if (items.empty()) {
    exitSelection();
    co_return;
  }
  // The chosen items were copied out above, so selection mode can end before the saving starts.
  exitSelection();
  std::vector<MediaSelectionItem> pairs;
  for (const auto& i : items) pairs.push_back({i.media, i.type});
  const std::size_t saved = co_await platform::guarded(
      life_, saveMultipleMediaToDevice(screenMediaSaveContext(this, life_.token(), api()), api(), std::move(pairs)));
  // For one saved file, or none, this method shows no toast of its own.
  if (saved > 1) {
    const std::string n = std::to_string(saved);
    AppToast::success(this, tr("Saved " + n + " files", n + " fájl mentve"));
  }
}

// Moves at once when the vault is open. When it is locked, the move is split: this method records
// the ids and opens the vault, and the session listener in the constructor starts moveToVault()
// after the unlock.
platform::Task<void> MediaBankScreen::requestMoveToVault(std::vector<MediaBankItem> items) {
  if (moving_ || items.empty()) co_return;
  if (scope_.read(personalVaultSessionProvider).unlocked()) {
    co_await platform::guarded(life_, moveToVault(std::move(items)));
    co_return;
  }
  auto ask = showAppConfirmDialog(this, tr("Unlock Vault to continue", "Nyisd fel a Széfet"),
                                  tr("Open Vault", "Széf megnyitása"),
                                  tr("Your selection will stay ready while you unlock the Vault.",
                                     "A kijelölés megmarad, amíg feloldod a Széfet."),
                                  tr("Cancel", "Mégse"), false, "changes-allow-symbolic");
  if (!(co_await platform::guarded(life_, std::move(ask))).value_or(false)) co_return;
  std::set<std::string> ids;
  for (const auto& i : items) ids.insert(i.id);
  // Recorded before the vault is opened, so that an unlock during that visit finds the agreed
  // move. Ids are enough, since the listener looks the items up afresh.
  pendingMove_.agree(std::move(ids));
  if (onOpenVault_) onOpenVault_();
}

platform::Task<void> MediaBankScreen::moveToVault(std::vector<MediaBankItem> items) {
  // Tested again here, because the session listener calls this method directly and another move
  // may have begun in the meantime.
  if (moving_ || items.empty()) co_return;
  moving_ = true;
  // Rebuilds the header while moving_ is set, which takes the move action out of it.
  rebuildHeader();
  try {
    const auto r = co_await platform::guarded(life_, moveShelfToVault(scope_.container(), std::move(items)));
    // Reached only when the transfer returns a result; an exception skips it, so the selection
    // stays for another try.
    exitSelection();
    const std::string m = std::to_string(r.moved), k = std::to_string(r.kept);
    // A partial move is reported as an error with both numbers: five items of which two stayed
    // give "Moved 3; kept 2".
    if (r.kept != 0)
      AppToast::error(this, tr("Moved " + m + "; kept " + k + " safely in the source",
                               m + " áthelyezve; " + k + " biztonságosan megmaradt a forrásban"));
    else
      AppToast::success(this, tr("Moved " + englishCount(r.moved, "item", "items"), m + " elem áthelyezve"));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  moving_ = false;
  rebuildHeader();
}

}  // namespace vantrel
