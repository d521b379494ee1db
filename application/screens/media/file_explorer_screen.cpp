/*
 * Lists one folder at a time and lets the user walk the tree, pick files or settle on a folder.
 * Every change of folder goes through load(), which clears the old state, shows the loading page,
 * awaits the listing and then shows the list, empty or error page. Two counters guard late
 * results: generation_ drops a listing that a newer one replaced, and rowsEpoch_ keeps a decoded
 * thumbnail away from rows that have been rebuilt. Thumbnails are queued while rows are built and
 * start as their rows come near the viewport. A choice or a close ends in finish(), which reports
 * once through onDone_.
 */
#include "application/screens/media/file_explorer_screen.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "application/core/media/file_explorer_kind.h"
#include "application/screens/media/file_explorer_sort_sheet.h"
#include "platform/async/worker_pool.h"
#include "application/widgets/kit/container_children.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

constexpr int kThumbSize = 48;

// Works on the text alone and expects a path without a trailing slash: "/a/b" gives "/a", while
// "/a/b/" would give "/a/b". "/a", "/" and a name without any slash all give "/", so repeated
// calls end at "/" and stay there.
std::string parentOf(const std::string& path) {
  if (path == "/") return path;
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  if (path == "/") return "/";
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* shortcutIcon(const std::string& group) {
  if (group == "pictures" || group == "dcim") return fileExplorerKindStyle(FileExplorerKind::image).iconName;
  if (group == "videos") return fileExplorerKindStyle(FileExplorerKind::video).iconName;
  if (group == "music") return fileExplorerKindStyle(FileExplorerKind::audio).iconName;
  return fileExplorerKindStyle(FileExplorerKind::folder).iconName;
}

}  // namespace

std::string FileExplorerScreen::formatBytes(std::int64_t n) {
  char buf[32];
  const double d = static_cast<double>(n);
  if (n < 1024) return std::to_string(n) + " B";
  if (n < 1048576) std::snprintf(buf, sizeof buf, "%.1f KB", d / 1024);
  else if (n >= 1073741824) std::snprintf(buf, sizeof buf, "%.1f GB", d / 1073741824);
  else std::snprintf(buf, sizeof buf, "%.1f MB", d / 1048576);
  return buf;
}

FileExplorerScreen::FileExplorerScreen(Options options, Done onDone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), options_(std::move(options)), onDone_(std::move(onDone)) {
  set_name("file-explorer-screen");
  back_.set_image_from_icon_name("go-previous-symbolic");
  back_.set_tooltip_text(t("Back", "Vissza"));
  back_.signal_clicked().connect([this] { goBack(); });
  title_.set_text(options_.title ? *options_.title
                                 : options_.mode == FileExplorerMode::pickFolder ? t("Choose a folder", "Mappa kiválasztása")
                                                                                 : t("Choose a file", "Fájl kiválasztása"));
  title_.set_hexpand(true);
  title_.set_xalign(0);
  sortButton_.set_image_from_icon_name("view-sort-descending-symbolic");
  sortButton_.set_tooltip_text(t("Sort", "Rendezés"));
  sortButton_.signal_clicked().connect([this] { openSortSheet(); });
  header_.pack_start(back_, Gtk::PACK_SHRINK);
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  header_.pack_start(sortButton_, Gtk::PACK_SHRINK);
  if (options_.mode == FileExplorerMode::pickFolder) {
    confirm_.set_label(t("Save here", "Mentés ide"));
    confirm_.signal_clicked().connect([this] { confirmFolder(); });
    header_.pack_start(confirm_, Gtk::PACK_SHRINK);
  } else if (options_.allowMultiple) {
    // No label is set here, because it carries the selection count; updateActions() writes it each
    // time the selection changes.
    confirm_.signal_clicked().connect([this] { confirmMulti(); });
    header_.pack_start(confirm_, Gtk::PACK_SHRINK);
  }
  pack_start(header_, Gtk::PACK_SHRINK);

  crumbScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  crumbScroll_.add(crumbBox_);
  pack_start(crumbScroll_, Gtk::PACK_SHRINK);
  shortcutScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  shortcutScroll_.set_no_show_all(true);  // shown only at the root; a parent's show_all keeps that
  shortcutScroll_.add(shortcutBox_);
  pack_start(shortcutScroll_, Gtk::PACK_SHRINK);

  spinner_.start();
  stack_.add(spinner_, "loading");
  retry_.set_label(t("Retry", "Újra"));
  retry_.signal_clicked().connect([this] { load().detach(); });
  errorBox_.pack_start(errorLabel_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(retry_, Gtk::PACK_SHRINK);
  errorBox_.set_valign(Gtk::ALIGN_CENTER);
  stack_.add(errorBox_, "error");
  emptyLabel_.set_text(t("This folder is empty", "Ez a mappa üres"));
  stack_.add(emptyLabel_, "empty");
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  // Rows are appended in the order of entries_, so a row's index is also its entry's index. The
  // bounds check covers a row activated after load() has emptied entries_ but before the rows are
  // replaced.
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const int i = row->get_index();
    if (i >= 0 && static_cast<std::size_t>(i) < entries_.size()) pick(entries_[static_cast<std::size_t>(i)]);
  });
  listScroll_.add(list_);
  // Scrolling moves the adjustment's value, while a resize or a new content height changes its
  // bounds. Both can bring waiting rows into range, so both signals are needed.
  scrolled_ = listScroll_.get_vadjustment()->signal_value_changed().connect([this] { startVisibleThumbnails(); });
  resized_ = listScroll_.get_vadjustment()->signal_changed().connect([this] { startVisibleThumbnails(); });
  stack_.add(listScroll_, "list");
  stack_.set_vexpand(true);
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Comes last because it starts the first load, which switches stack pages and updates the header
  // built above.
  bootstrap();
}

FileExplorerScreen::~FileExplorerScreen() {
  // The scroller reports while its rows are torn down: stop listening first.
  scrolled_.disconnect();
  resized_.disconnect();
  pendingThumbs_.clear();
}

void FileExplorerScreen::openSortSheet() {
  if (loading_) return;
  // The sheet can outlive this screen, so the token is checked before `this` is used.
  auto onChange = [this, life = life_.token()](FileExplorerSort sort) {
    if (!life.expired()) setSort(sort);
  };
  showFileExplorerSortSheet(this, sort_, options_.hungarian, std::move(onChange)).detach();
}

void FileExplorerScreen::bootstrap() {
  root_ = current_ = fileExplorerDefaultRoot();
  shortcuts_ = fileExplorerShortcuts();
  // Only the starting folder moves; root_ keeps the default, so the crumbs and the back button
  // still lead up to it.
  if (auto last = loadLastFileExplorerFolder()) current_ = *last;
  // The sort has to be in place before load(), which passes it to the listing.
  sort_ = loadFileExplorerSort();
  load().detach();
}

platform::Task<void> FileExplorerScreen::load() {
  // Each call takes a new number and compares it after the await. If folder A starts as 1 and
  // folder B as 2 before A is done, A resumes, sees 1 against 2 and leaves without touching B's
  // state.
  const int generation = ++generation_;
  loading_ = true;
  error_.reset();
  entries_.clear();
  selection_.clear();
  thumbs_.clear();
  rebuildCrumbs();
  rebuildShortcuts();
  // Reads loading_ and selection_, so it has to follow their reset to grey out the buttons during
  // the load.
  updateActions();
  stack_.set_visible_child("loading");
  std::optional<std::vector<FileExplorerEntry>> result;
  try {
    auto listing = listFileExplorerDirectory(current_, options_.allowedExtensions, sort_);
    result = co_await platform::guarded(life_, std::move(listing));
  } catch (const platform::OwnerGone&) {
    // Rethrown so that the code below, which uses members, is not reached once the screen is gone.
    // Any other exception leaves result empty and becomes the error page.
    throw;
  } catch (const std::exception&) {
  }
  if (generation != generation_) co_return;  // a newer listing took over
  loading_ = false;
  if (!result) {
    error_ = t("This folder cannot be opened.", "Ezt a mappát nem lehet megnyitni.");
    errorLabel_.set_text(*error_);
    stack_.set_visible_child("error");
  } else {
    entries_ = std::move(*result);
    rebuildRows();
    stack_.set_visible_child(entries_.empty() ? "empty" : "list");
  }
  updateActions();
}

void FileExplorerScreen::rebuildRows() {
  // Raised before the old rows go, so a decode still running for them finds a different epoch and
  // leaves its dead image pointer alone.
  ++rowsEpoch_;
  // The queue holds raw pointers to the old images, so it is emptied with them; entryIcon() fills
  // it again in the loop below.
  pendingThumbs_.clear();
  discardChildren(list_);
  for (const auto& e : entries_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = entryIcon(e);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(e.name);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* sub = Gtk::make_managed<Gtk::Label>(e.isDirectory ? t("Folder", "Mappa") : formatBytes(e.size));
    sub->set_xalign(0);
    sub->get_style_context()->add_class("dim-label");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // Selection is kept by path rather than by row, so the marks survive a rebuild after a re-sort
    // or a toggle.
    const bool selected = std::find(selection_.begin(), selection_.end(), e.path) != selection_.end();
    if (e.isDirectory) {
      auto* chevron = Gtk::make_managed<Gtk::Image>();
      chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
      row->pack_end(*chevron, Gtk::PACK_SHRINK);
    } else if (options_.allowMultiple && options_.mode == FileExplorerMode::pickFile) {
      auto* mark = Gtk::make_managed<Gtk::Image>();
      mark->set_from_icon_name(selected ? "object-select-symbolic" : "radio-symbolic", Gtk::ICON_SIZE_BUTTON);
      row->pack_end(*mark, Gtk::PACK_SHRINK);
    }
    row->set_size_request(-1, 60);
    row->set_margin_start(12);
    row->set_margin_end(12);
    list_.append(*row);
  }
  list_.show_all();
  // Rows have their places once laid out.
  Glib::signal_idle().connect_once([this, life = life_.token()] {
    if (!life.expired()) startVisibleThumbnails();
  });
}

Gtk::Widget* FileExplorerScreen::entryIcon(const FileExplorerEntry& e) {
  const FileExplorerKind kind = fileExplorerKindFor(e.isDirectory, e.name);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(fileExplorerKindStyle(kind).iconName, Gtk::ICON_SIZE_DND);
  icon->set_size_request(kThumbSize, kThumbSize);
  // Pictures show themselves, decoded small once their row nears the viewport. Videos keep the
  // film icon: the desktop has no frame grabber.
  if (kind == FileExplorerKind::image) {
    // A hit with a null picture means an earlier decode failed. The row keeps its kind's icon and
    // is not queued again, so a broken file is not retried at each rebuild.
    if (auto hit = thumbs_.find(e.path); hit != thumbs_.end()) {
      if (hit->second) icon->set(Gdk::Cairo::create_surface_from_pixbuf(hit->second, get_scale_factor()));
      return icon;
    }
    pendingThumbs_.emplace_back(icon, e.path);
  }
  return icon;
}

void FileExplorerScreen::startVisibleThumbnails() {
  if (pendingThumbs_.empty()) return;
  auto adj = listScroll_.get_vadjustment();
  const double top = adj->get_value(), page = std::max(1.0, adj->get_page_size());
  // A screen ahead and behind, so a scroll finds them ready.
  const double from = top - page, to = top + 2 * page;
  // The predicate also does the work: returning true starts the decode and removes the entry, so
  // one queued image is started once. Returning false leaves it for the next scroll or resize.
  std::erase_if(pendingThumbs_, [&](const std::pair<Gtk::Image*, std::string>& p) {
    int x = 0, y = 0;
    // A row that is not mapped or not yet laid out has no usable position. Treating it as y 0
    // would start every picture in the folder at once.
    if (!p.first->get_mapped() || p.first->get_allocated_width() <= 1 || !p.first->translate_coordinates(list_, 0, 0, x, y))
      return false;
    if (y + kThumbSize < from || y > to) return false;
    tasks_.spawn(loadThumbnail(p.first, p.second, rowsEpoch_));
    return true;
  });
}

// The path is taken by value because the queue entry it comes from is erased as soon as the task
// is spawned, while the coroutine still needs it after the await.
platform::Task<void> FileExplorerScreen::loadThumbnail(Gtk::Image* image, std::string path, int epoch) {
  // On a scale factor of 2 this gives 96 device pixels; a factor of 3 would give 144 and is held
  // at 128.
  const int pixels = std::clamp(kThumbSize * get_scale_factor(), kThumbSize, 128);
  auto decode = [path, pixels]() -> std::shared_ptr<GdkPixbuf> {
    // At most `pixels` on the short side, so a large photo is never held whole for a row.
    GdkPixbuf* p = platform::image::decodeFile(path.c_str(), pixels * 4, pixels * 4, nullptr);
    if (!p) return nullptr;
    const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    // Scales the short side to `pixels` and crops the long one. For 48 pixels and a decoded 192 by
    // 128 picture the scale is 0.375, the result 72 by 48, and the crop starts at x 12. The max()
    // calls below keep rounding from making a side shorter than the square being cut.
    const double scale = static_cast<double>(pixels) / std::max(1, std::min(w, h));
    const int sw = std::max(pixels, static_cast<int>(w * scale + 0.5)), sh = std::max(pixels, static_cast<int>(h * scale + 0.5));
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(p, sw, sh, GDK_INTERP_TILES);
    g_object_unref(p);
    if (!scaled) return nullptr;
    // Cover the square: the middle of the picture.
    GdkPixbuf* square = gdk_pixbuf_new_subpixbuf(scaled, (sw - pixels) / 2, (sh - pixels) / 2, pixels, pixels);
    // A sub-pixbuf shares its parent's pixels and keeps the parent alive. The copy lets the larger
    // scaled picture be freed, so the cache holds just the square.
    GdkPixbuf* copy = gdk_pixbuf_copy(square);
    g_object_unref(square);
    g_object_unref(scaled);
    return std::shared_ptr<GdkPixbuf>(copy, [](GdkPixbuf* q) {
      if (q) g_object_unref(q);
    });
  };
  // The worker's closure holds only copies of the path and the size, so it does not touch the
  // screen or its widgets; those are used after the await.
  auto decoding = platform::runInWorker(std::move(decode));
  auto pixbuf = co_await std::move(decoding);
  Glib::RefPtr<Gdk::Pixbuf> shown;
  // The second argument takes an extra reference, so the shared_ptr can release its own when the
  // coroutine ends.
  if (pixbuf) shown = Glib::wrap(pixbuf.get(), true);
  // Stored before the epoch check, so a decode that finishes after a rebuild still serves later
  // calls to entryIcon().
  thumbs_[path] = shown;  // a picture that does not decode keeps its kind's icon
  // Rows rebuilt meanwhile took their images with them.
  if (epoch != rowsEpoch_ || !shown) co_return;
  image->set(Gdk::Cairo::create_surface_from_pixbuf(shown, get_scale_factor()));
  ++thumbnailsShown_;
}

void FileExplorerScreen::rebuildCrumbs() {
  discardChildren(crumbBox_);
  const auto all = crumbs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) crumbBox_.pack_start(*Gtk::make_managed<Gtk::Label>("\u203A"), Gtk::PACK_SHRINK);
    auto* b = Gtk::make_managed<Gtk::Button>(all[i].first);
    b->set_relief(Gtk::RELIEF_NONE);
    // The last crumb is the folder already shown, so it is inert and gets no handler.
    if (i + 1 == all.size()) b->set_sensitive(false);
    else b->signal_clicked().connect([this, path = all[i].second] { openDirectory(path); });
    crumbBox_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  crumbBox_.show_all();
}

void FileExplorerScreen::rebuildShortcuts() {
  discardChildren(shortcutBox_);
  // Compares the stored strings as they are, so the shortcuts appear when current_ is spelled
  // exactly like root_.
  const bool show = current_ == root_ && !shortcuts_.empty();
  shortcutScroll_.set_visible(show);
  if (!show) return;
  shortcutBox_.show();
  for (const auto& s : shortcuts_) {
    static const std::map<std::string, std::pair<const char*, const char*>> labels = {
        {"downloads", {"Downloads", "Letöltések"}}, {"documents", {"Documents", "Dokumentumok"}},
        {"pictures", {"Pictures", "Képek"}},       {"videos", {"Videos", "Videók"}},
        {"music", {"Music", "Zene"}},              {"dcim", {"Camera", "Kamera"}},
        {"internal", {"Phone storage", "Telefon tárhely"}}};
    auto it = labels.find(s.group);
    // A group without a translation shows its own id, so a new group from the service still gets a
    // usable button.
    const std::string label = it == labels.end() ? s.group : t(it->second.first, it->second.second);
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(shortcutIcon(s.group), Gtk::ICON_SIZE_DND);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    b->add(*box);
    b->signal_clicked().connect([this, path = s.path] { openDirectory(path); });
    shortcutBox_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  shortcutBox_.show_all();
}

std::size_t FileExplorerScreen::shortcutCount() const {
  return shortcutScroll_.get_visible() ? shortcuts_.size() : 0;
}

void FileExplorerScreen::updateActions() {
  const bool busy = loading_;
  sortButton_.set_sensitive(!busy);
  if (options_.mode == FileExplorerMode::pickFolder) {
    // In folder mode the button comes back after a failed listing too, since it depends on
    // loading_ and not on the error.
    confirm_.set_sensitive(!busy);
  } else if (options_.allowMultiple) {
    std::string label = t("Choose a file", "Fájl kiválasztása");
    if (!selection_.empty()) label += " (" + std::to_string(selection_.size()) + ")";
    confirm_.set_label(label);
    confirm_.set_sensitive(!selection_.empty());
  }
}

// Walks up from the current folder to the root and then reverses. With root "/home/u" and current
// "/home/u/a/b" it gives u, a, b, each with its full path. A folder outside the root never meets
// it, so the walk ends at "/": "/media/x" gives "/", media, x.
std::vector<std::pair<std::string, std::string>> FileExplorerScreen::crumbs() const {
  std::vector<std::pair<std::string, std::string>> out;
  std::string p = normalizeExplorerPath(current_);
  const std::string root = normalizeExplorerPath(root_);
  for (;;) {
    std::string label = lastComponent(p);
    if (p == root && (root.find("emulated/0") != std::string::npos || root == "/sdcard"))
      label = t("Phone storage", "Telefon tárhely");
    out.emplace_back(label, p);
    if (p == root || parentOf(p) == p) break;
    p = parentOf(p);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

void FileExplorerScreen::openDirectory(const std::string& path) {
  // The argument can refer into entries_ or into a crumb button's closure, both of which load()
  // discards, so it is copied into current_ first.
  current_ = normalizeExplorerPath(path);
  load().detach();
}

void FileExplorerScreen::pick(const FileExplorerEntry& entry) {
  if (entry.isDirectory) {
    openDirectory(entry.path);
    return;
  }
  // Files are still listed when a folder is wanted, but activating one does nothing.
  if (options_.mode == FileExplorerMode::pickFolder) return;
  if (options_.allowMultiple) {
    auto it = std::find(selection_.begin(), selection_.end(), entry.path);
    if (it == selection_.end()) selection_.push_back(entry.path);
    else selection_.erase(it);
    // entries_ and thumbs_ are left alone, so `entry` stays valid and decoded pictures are reused;
    // the rebuild only redraws the marks.
    rebuildRows();
    updateActions();
    return;
  }
  // The folder is remembered when a choice is made, not while browsing, so closing without a
  // choice leaves the earlier one stored.
  saveLastFileExplorerFolder(current_);
  finish(std::vector<std::string>{entry.path});
}

void FileExplorerScreen::confirmMulti() {
  if (selection_.empty()) return;
  saveLastFileExplorerFolder(current_);
  finish(selection_);
}

void FileExplorerScreen::confirmFolder() {
  saveLastFileExplorerFolder(current_);
  finish(std::vector<std::string>{current_});
}

// Undoes one step per call: first it drops a selection, then it climbs one folder, and at the root
// or "/" it closes without a result. With two files marked in a folder just below the root, it
// takes three calls to close.
void FileExplorerScreen::goBack() {
  if (!selection_.empty()) {
    selection_.clear();
    rebuildRows();
    updateActions();
    return;
  }
  if (normalizeExplorerPath(current_) != normalizeExplorerPath(root_) && parentOf(current_) != current_) {
    openDirectory(parentOf(current_));
    return;
  }
  finish(std::nullopt);
}

void FileExplorerScreen::setSort(FileExplorerSort sort) {
  if (sort == sort_) return;
  sort_ = sort;
  saveFileExplorerSort(sort);
  // Below the cap the list in hand is complete, so it can be sorted in memory. That also keeps the
  // selection and the thumbnails, which load() would clear.
  if (entries_.size() < kFileExplorerMaxEntries) {
    entries_ = sortFileExplorerEntries(std::move(entries_), sort_);
    rebuildRows();
    updateActions();
  } else {
    load().detach();  // a full list was cut in the old order
  }
}

void FileExplorerScreen::finish(std::optional<std::vector<std::string>> result) {
  if (finished_) return;
  // Set before the callback, so a second finish() made from inside it is ignored. The callback is
  // the last thing done here and in the callers, so no member is used after it returns.
  finished_ = true;
  if (onDone_) onDone_(std::move(result));
}

}  // namespace vantrel
