/*
 * Shows the kept chat wallpapers as a strip of rounded thumbnails above a card with their total
 * size and a clear button. Two inputs feed it: a watched set of wallpaper ids, and a byte count
 * measured on a worker. Each is stored in the panel and followed by rebuild(), which sets what is
 * visible. The thumbnails share one image store and redraw when it signals a change. The clearing
 * itself is left to the callback passed in by the owner.
 */
#include "application/screens/settings/storage/storage_wallpapers_panel.h"

#include <gdkmm/general.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/services/storage/storage_types.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

constexpr int kThumbWidth = 44, kThumbHeight = 72;

// One kept wallpaper: its local copy covering 44 x 72 with rounded corners and a white border;
// blank while the file is missing or empty, a broken picture when it does not decode.
class WallpaperThumb : public Gtk::DrawingArea {
 public:
  WallpaperThumb(std::shared_ptr<BubbleImageStore> store, const std::string& id) : store_(std::move(store)) {
    set_size_request(kThumbWidth, kThumbHeight);
    // The requested width is fixed here: 44 times the scale factor, so 88 at a scale of 2. With no
    // local path the request stays empty and only the border is drawn.
    if (auto file = localPathForWallpaperId(id))
      request_ = BubbleImageRequest{*file, kThumbWidth * std::max(1, get_scale_factor()), 0, false};
    // The signal does not say which image changed, so every thumb repaints and looks up its own
    // request again.
    changed_ = store_->signalChanged().connect([this] { queue_draw(); });
  }
  // The store is shared and can outlive this widget, while the lambda holds a bare pointer to it,
  // so the connection must be cut here.
  ~WallpaperThumb() override { changed_.disconnect(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height(), r = 8;
    auto path = [&] {
      cr->begin_new_sub_path();
      cr->arc(w - r, r, r, -M_PI / 2, 0);
      cr->arc(w - r, h - r, r, 0, M_PI / 2);
      cr->arc(r, h - r, r, M_PI / 2, M_PI);
      cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
      cr->close_path();
    };
    if (request_) {
      cr->save();
      path();
      cr->clip();
      // With neither a surface nor a recorded failure, nothing is painted inside the border until
      // a later draw finds one of them.
      if (cairo_surface_t* s = store_->lookup(*request_)) {
        const double iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
        // The larger ratio makes the picture cover the whole thumb, and the overflow is cut evenly
        // on both sides. A 100 x 200 picture gives max(0.44, 0.36) = 0.44, is drawn 44 x 88 and
        // starts at y = -8.
        const double k = std::max(w / iw, h / ih);
        cr->translate((w - iw * k) / 2, (h - ih * k) / 2);
        cr->scale(k, k);
        cairo_set_source_surface(cr->cobj(), s, 0, 0);
        cr->paint();
      } else if (store_->failed(*request_)) {
        // A theme without this icon makes load_icon throw; catching it here leaves the thumb blank
        // and keeps the exception out of the draw handler.
        try {
          auto icon = Gtk::IconTheme::get_default()->load_icon("image-missing", 20, Gtk::ICON_LOOKUP_FORCE_SIZE);
          Gdk::Cairo::set_source_pixbuf(cr, icon, (w - icon->get_width()) / 2, (h - icon->get_height()) / 2);
          cr->paint();
        } catch (const Glib::Error&) {
        }
      }
      cr->restore();
    }
    // Clipping used up the first path, so it is traced again. This comes after restore() so that
    // the picture's scale does not change the border's width.
    path();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(1.5);
    cr->stroke();
    return true;
  }

 private:
  std::shared_ptr<BubbleImageStore> store_;
  std::optional<BubbleImageRequest> request_;
  sigc::connection changed_;
};

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

}  // namespace

StorageWallpapersPanel::StorageWallpapersPanel(platform::state::ProviderContainer& container, bool hungarian,
                                               std::function<void()> onClear)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), hu_(hungarian), scope_(container) {
  installStyleSheetOnce(R"css(
    .storage-wallpapers-title { font-weight: 700; }
    button.storage-wallpapers-clear { border-radius: 12px; }
  )css");
  images_ = std::make_shared<BubbleImageStore>(nullptr, 48);
  // Keeps a show_all() on a parent from reaching the panel and its children, which would undo the
  // visibility set by rebuild().
  set_no_show_all(true);
  auto* stripScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  stripScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  stripScroll->set_propagate_natural_height(true);
  stripScroll->add(strip_);
  stripScroll_ = stripScroll;
  pack_start(*stripScroll, Gtk::PACK_SHRINK);
  none_.set_text(pick(hu_, "No wallpapers downloaded yet", "Még nincsenek letöltött háttérképek"));
  none_.set_xalign(0);
  none_.get_style_context()->add_class("settings-tile-subtitle");
  pack_start(none_, Gtk::PACK_SHRINK);

  auto* card = Gtk::make_managed<SettingsCard>();
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  body->set_margin_start(16);
  body->set_margin_end(16);
  body->set_margin_top(12);
  body->set_margin_bottom(12);
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(pick(hu_, "Downloaded wallpapers", "Letöltött háttérképek"));
  title->set_xalign(0);
  title->get_style_context()->add_class("settings-tile-title");
  title->get_style_context()->add_class("storage-wallpapers-title");
  auto* subtitle = Gtk::make_managed<Gtk::Label>(
      pick(hu_, "Chat backgrounds kept on this device", "Ezen az eszközön tárolt chat-háttérképek"));
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->get_style_context()->add_class("settings-tile-subtitle");
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  size_.get_style_context()->add_class("storage-size");
  size_.set_valign(Gtk::ALIGN_CENTER);
  head->pack_end(size_, Gtk::PACK_SHRINK);
  body->pack_start(*head, Gtk::PACK_SHRINK);
  auto* clearLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  clearLine->set_halign(Gtk::ALIGN_CENTER);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
  clearLine->pack_start(*icon, Gtk::PACK_SHRINK);
  clearLine->pack_start(*Gtk::make_managed<Gtk::Label>(pick(hu_, "Clear wallpapers", "Háttérképek törlése")),
                        Gtk::PACK_SHRINK);
  clear_.add(*clearLine);
  clear_.get_style_context()->add_class("storage-wallpapers-clear");
  // The callback is copied into the handler. It may be empty, and calling an empty std::function
  // would throw.
  clear_.signal_clicked().connect([onClear] {
    if (onClear) onClear();
  });
  body->pack_start(clear_, Gtk::PACK_SHRINK);
  card->addRow(*body);
  pack_start(*card, Gtk::PACK_SHRINK);
  // The panel opts out of show_all(), so its fixed children are shown by hand. none_ and size_ are
  // left out because rebuild() decides on them.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{stripScroll, &strip_, card, body, head, texts, title, subtitle,
                                                            clearLine, icon, &clear_})
    w->show();
  // The button's text label has no variable of its own, so it is reached through its parent.
  for (auto* child : clearLine->get_children()) child->show();

  // watch() returns the current ids for the first fill and calls the lambda on later changes.
  ids_ = scope_.watch(chatWallpaperDownloadsProvider, [this](const std::set<std::string>& ids) {
    // Must be compared before ids_ is overwritten. Going from 5 ids to 3 measures the folder
    // again; going from 3 to 5 only rebuilds the strip.
    const bool shrank = ids.size() < ids_.size();
    ids_ = ids;
    if (shrank) remeasure();
    rebuild();
  });
  remeasure();
  // Shows the strip without waiting for the measurement; the size counts as 0 until that arrives.
  rebuild();
}

StorageWallpapersPanel::~StorageWallpapersPanel() = default;

// The previous byte count stays on display until the new one arrives.
void StorageWallpapersPanel::remeasure() {
  // Each measurement takes a number, and only the latest may store its result. If run 1 ends after
  // run 2 has started, 1 no longer equals measuring_ and its count is dropped.
  const int run = ++measuring_;
  tasks_.spawn([this, run]() -> platform::Task<void> {
    auto measured = platform::runInWorker([] { return chatWallpapersDiskBytes(); });
    const std::int64_t bytes = co_await std::move(measured);
    if (run != measuring_) co_return;  // a newer measurement is on its way
    bytes_ = bytes;
    rebuild();
  });
}

// No catalog is loaded on this device, so every recorded id is shown, in text order.
void StorageWallpapersPanel::rebuild() {
  const std::vector<std::string> next(ids_.begin(), ids_.end());
  // Thumbs are replaced only when the ids differ or the strip is out of step with them, so a new
  // byte count alone keeps the existing widgets.
  if (next != shown_ || strip_.get_children().size() != next.size()) {
    for (auto* child : strip_.get_children()) strip_.remove(*child);
    shown_ = next;
    for (const auto& id : shown_) {
      auto* thumb = Gtk::make_managed<WallpaperThumb>(images_, id);
      strip_.pack_start(*thumb, Gtk::PACK_SHRINK);
      thumb->show();
    }
  }
  // An unmeasured folder counts as 0 bytes. No ids and 0 bytes hide the whole panel; no ids but
  // 2048 bytes show the note and the card with its size; ids with 0 bytes show the strip and a
  // card without a size.
  const std::int64_t bytes = bytes_.value_or(0);
  stripScroll_->set_visible(!shown_.empty());
  none_.set_visible(shown_.empty());
  size_.set_text(formatByteSize(bytes));
  size_.set_visible(bytes > 0);
  set_visible(!shown_.empty() || bytes >= 1);
}

}  // namespace vantrel
