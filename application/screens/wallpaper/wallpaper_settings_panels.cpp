/*
 * Builds the two in-place editors for a conversation's wallpaper and sends their changes out as
 * writes. The base holds the look on show (opacity and tint), the last inputs, the slider, the
 * chips and the save gate; the derived panels lay these out and supply showLook and
 * setControlsEnabled. Data comes in through setInputs, which ends in syncLook; a user's change
 * goes out through save, which turns further changes away until its task ends. Pictures load in
 * the background and are matched by id on arrival, since the photo on show can change meanwhile.
 */
#include "application/screens/wallpaper/wallpaper_settings_panels.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/appearance/chat_wallpaper_settings.h"
#include "application/screens/wallpaper/wallpaper_thumb_image.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

// The size of a strip thumbnail. The width times the scale factor is also the decode width, 144
// device pixels at scale 2, and the card decodes its preview at it too.
constexpr int kThumbW = 72, kThumbH = 118;

// Runs in the base constructor, so the rules are there before either panel shows. The store's
// sheet uses the heading, hint and accent classes as well, so renaming one here also affects the
// sheet.
void ensurePanelStyles() {
  installStyleSheetOnce(R"css(
    .wallpaper-panel { background-color: alpha(@theme_base_color, 0.96); border-radius: 18px; padding: 14px;
                       border: 1px solid alpha(#7C6FF0, 0.18); }
    .wallpaper-panel-title { font-weight: 700; font-size: 15px; }
    .wallpaper-panel-heading { font-weight: 600; font-size: 13.5px; }
    .wallpaper-panel-hint { font-size: 11px; opacity: 0.7; }
    .wallpaper-panel-accent { color: #7C6FF0; font-weight: 600; }
    .wallpaper-panel-badge { background-color: #7C6FF0; color: white; border-radius: 10px; padding: 1px 8px;
                             font-size: 11px; font-weight: 700; }
    button.wallpaper-thumb { padding: 0; border: none; background: none; box-shadow: none; }
    button.wallpaper-thumb-remove { min-width: 20px; min-height: 20px; padding: 0; border-radius: 10px;
                                    background-image: none; background-color: rgba(0,0,0,0.65); color: white;
                                    border: none; box-shadow: none; }
  )css");
}

// The thumbnail's frame: 2.5 px accent for the photo on screen, 1.5 px white at 85 % otherwise.
class PlaylistThumbFrame : public Gtk::DrawingArea {
 public:
  // The active state is fixed at construction, which is why a new active id makes setInputs
  // rebuild the strip instead of repainting a frame.
  explicit PlaylistThumbFrame(bool active) : active_(active) {
    set_size_request(kThumbW, kThumbH);
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      const double w = get_allocated_width(), h = get_allocated_height(), lw = active_ ? 2.5 : 1.5;
      cr->set_line_width(lw);
      if (active_)
        cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 1);
      else
        cr->set_source_rgba(1, 1, 1, 0.85);
      // Cairo centres a stroke on its path, so the path is inset by half the line width to keep
      // the whole line inside the widget. With the 2.5 px line at 72 px wide, x is 1.25 and ww is
      // 69.5, so the outer edges land on 0 and 72.
      const double r = 12, x = lw / 2, y = lw / 2, ww = w - lw, hh = h - lw;
      cr->begin_new_sub_path();
      cr->arc(x + ww - r, y + r, r, -M_PI / 2, 0);
      cr->arc(x + ww - r, y + hh - r, r, 0, M_PI / 2);
      cr->arc(x + r, y + hh - r, r, M_PI / 2, M_PI);
      cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
      cr->close_path();
      cr->stroke();
      return true;
    });
  }

 private:
  bool active_;
};

// The labels stand in the order of kRotateChoices, so both must change together: index 2 is 300
// seconds and reads "5m" or "5 p". The index is not checked and must be 0 to 3.
const char* rotateLabel(int index, bool hu) {
  static const char* en[] = {"30s", "1m", "5m", "15m"};
  static const char* huL[] = {"30 mp", "1 p", "5 p", "15 p"};
  return hu ? huL[index] : en[index];
}

}  // namespace

// ---------------------------------------------------------------------------------------------

WallpaperLookPanelBase::WallpaperLookPanelBase(platform::state::ProviderContainer& container,
                                               std::string conversationId, bool hungarian)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      conversationId_(std::move(conversationId)),
      hungarian_(hungarian) {
  ensurePanelStyles();
  // The first callback runs during a drag and only updates the look on show; the second runs at
  // its end and saves, so a drag through many values makes one write.
  slider_ = std::make_unique<WallpaperDimmerSlider>(
      opacity_,
      [this](double v) {
        opacity_ = v;
        showLook();
      },
      [this](double v) {
        save([this, v] {
          opacity_ = v;
          return setConversationWallpaperOpacity(container_, conversationId_, v);
        });
      });
  tints_ = std::make_unique<WallpaperDimTintControl>(tint_, hungarian_, [this](WallpaperDimTint tint) {
    // tint_ is set inside the step, so when save turns the call away because a write is running,
    // the panel's tint stays as it was.
    save([this, tint] {
      tint_ = tint;
      return setConversationWallpaperDimTint(container_, conversationId_, tint);
    });
  });
  percent_.get_style_context()->add_class("wallpaper-panel-accent");
}

Gtk::Label* WallpaperLookPanelBase::heading(const std::string& text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->get_style_context()->add_class("wallpaper-panel-heading");
  return l;
}

Gtk::Label* WallpaperLookPanelBase::hint(const std::string& text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_max_width_chars(34);
  l->get_style_context()->add_class("wallpaper-panel-hint");
  return l;
}

// Takes in new inputs without undoing what the user chose. The inputs are recorded even while a
// save runs, but the look follows them only when they changed and no save is running. After a drag
// to 0.5 whose write failed, another call with the old 0.3 counts as unchanged and 0.5 stays; an
// input of 0.4 replaces it. On the first call the recorded inputs are empty optionals, which
// differ from any value, so that call counts as a change.
void WallpaperLookPanelBase::syncLook(double opacity, WallpaperDimTint tint, bool force) {
  const bool changed = force || inputOpacity_ != opacity || inputTint_ != tint;
  inputOpacity_ = opacity;
  inputTint_ = tint;
  if (!saving_ && changed) {
    opacity_ = opacity;
    tint_ = tint;
  }
  slider_->setValue(opacity_);
  showLook();
}

// One write at a time; the step that sets the look runs at once, before the write goes out.
void WallpaperLookPanelBase::save(std::function<platform::Task<void>()> write) {
  // A change made while a write runs is dropped, not queued. The flag goes up before write() is
  // called, so a nested call from inside it is turned away as well.
  if (saving_) return;
  saving_ = true;
  // Any panel field that write() sets is set by the time it returns its task, so showLook paints
  // the new look before the write is awaited. Only the task moves on into the coroutine; the
  // callback is not needed again.
  auto task = write();
  showLook();
  setControlsEnabled(false);
  tasks_.spawn([this, task = std::move(task)]() mutable -> platform::Task<void> {
    // OwnerGone is passed on with no toast and no field touched. Other failures are reported and
    // then end like a success: the controls come back, and the chosen look stays because nothing
    // here restores the old one.
    try {
      co_await std::move(task);
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception&) {
      AppToast::error(this, t("Couldn't update wallpaper", "Nem sikerült frissíteni a hátteret"));
    }
    saving_ = false;
    setControlsEnabled(true);
    showLook();
  });
}

// ---------------------------------------------------------------------------------------------

CurrentWallpaperCard::CurrentWallpaperCard(platform::state::ProviderContainer& container, std::string conversationId,
                                           bool hungarian, OpenWallpaperImage open)
    : WallpaperLookPanelBase(container, std::move(conversationId), hungarian), open_(std::move(open)) {
  set_name("CurrentWallpaperCard");
  get_style_context()->add_class("wallpaper-panel");
  auto* title = Gtk::make_managed<Gtk::Label>(t("Current wallpaper", "Jelenlegi háttér"));
  title->set_xalign(0);
  title->get_style_context()->add_class("wallpaper-panel-title");
  pack_start(*title, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  previewButton_.get_style_context()->add_class("wallpaper-thumb");
  previewButton_.set_relief(Gtk::RELIEF_NONE);
  previewButton_.add(preview_);
  previewButton_.set_valign(Gtk::ALIGN_START);
  previewButton_.signal_clicked().connect([this] {
    if (open_ && !image_.id.empty()) open_(image_);
  });
  row->pack_start(previewButton_, Gtk::PACK_SHRINK);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  right->pack_start(*heading(t("Dim color", "Homály színe")), Gtk::PACK_SHRINK);
  right->pack_start(*hint(t("Wash the photo toward white, gray, or black", "A kép fehér, szürke vagy fekete felé mosódik")),
                    Gtk::PACK_SHRINK);
  right->pack_start(*tints_, Gtk::PACK_SHRINK);
  auto* dimmer = heading(t("Dimmer", "Átlátszóság"));
  dimmer->set_margin_top(8);
  right->pack_start(*dimmer, Gtk::PACK_SHRINK);
  right->pack_start(*hint(t("How strong the wallpaper appears behind the chat", "Mennyire látszik a háttér a csevegés mögött")),
                    Gtk::PACK_SHRINK);
  auto* advice = Gtk::make_managed<Gtk::Label>(t("Around 30% usually looks best", "Általában 30% a legjobb"));
  advice->set_xalign(0);
  advice->get_style_context()->add_class("wallpaper-panel-hint");
  advice->get_style_context()->add_class("wallpaper-panel-accent");
  right->pack_start(*advice, Gtk::PACK_SHRINK);
  right->pack_start(*slider_, Gtk::PACK_SHRINK);
  percent_.set_xalign(1);
  right->pack_start(percent_, Gtk::PACK_SHRINK);
  row->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*row, Gtk::PACK_SHRINK);
}

// The ids are compared before image_ is overwritten. Only a different photo needs a new picture;
// the same photo with another opacity or tint goes straight to syncLook.
void CurrentWallpaperCard::setInputs(const ChatBackgroundImage& image, double opacity, WallpaperDimTint tint) {
  const bool other = image.id != image_.id;
  image_ = image;
  if (other) {
    preview_.setPhoto(std::nullopt, 0);
    // The local file first: a current photo is on disk once the chat has shown it.
    loadCatalogPicture(tasks_, container_, image, true, [this, id = image.id](const std::string& path) {
      // A load can finish after the card has moved on: if A's file arrives when B is on show, the
      // ids differ and the path is dropped.
      if (image_.id == id) preview_.setPhoto(path, kThumbW * get_scale_factor());
    });
  }
  // A different photo forces its own look in, even when its numbers equal the last inputs. If a
  // failed write left 0.5 on show over an input of 0.3, a new photo that also has 0.3 must show
  // 0.3.
  syncLook(opacity, tint, other && !saving_);
}

void CurrentWallpaperCard::showLook() {
  preview_.setLook(tint_, opacity_);
  tints_->setValue(tint_);
  percent_.set_text(wallpaperOpacityPercent(opacity_));
}

void CurrentWallpaperCard::setControlsEnabled(bool on) {
  slider_->set_sensitive(on);
  tints_->set_sensitive(on);
}

// ---------------------------------------------------------------------------------------------

SelectedWallpapersPanel::SelectedWallpapersPanel(platform::state::ProviderContainer& container,
                                                 std::string conversationId, bool hungarian, OpenWallpaperImage open)
    : WallpaperLookPanelBase(container, std::move(conversationId), hungarian), open_(std::move(open)) {
  set_name("SelectedWallpapersPanel");
  set_spacing(0);
  stripScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  stripScroller_.set_size_request(-1, 128 + 12);
  strip_.set_margin_start(4);
  stripScroller_.add(strip_);
  pack_start(stripScroller_, Gtk::PACK_SHRINK);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  card->get_style_context()->add_class("wallpaper-panel");
  // The strip overlaps the card's top.
  card->set_margin_top(-18);
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(t("Selected backgrounds", "Kiválasztott hátterek"));
  title->set_xalign(0);
  title->get_style_context()->add_class("wallpaper-panel-title");
  titles->pack_start(*title, Gtk::PACK_SHRINK);
  titles->pack_start(*hint(t("These photos rotate only while this chat is open",
                             "Ezek a képek csak amíg ez a csevegés nyitva van, váltanak")),
                     Gtk::PACK_SHRINK);
  head->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  count_.get_style_context()->add_class("wallpaper-panel-badge");
  count_.set_valign(Gtk::ALIGN_START);
  head->pack_end(count_, Gtk::PACK_SHRINK);
  card->pack_start(*head, Gtk::PACK_SHRINK);

  // Adds an icon and a heading to the card and returns the row, so a caller can place a control at
  // its right end, as the shuffle switch and the dimmer's percentage do.
  auto section = [this, card](const char* icon, const std::string& label) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_margin_top(10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    image->set_pixel_size(16);
    image->set_opacity(0.85);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*heading(label), Gtk::PACK_SHRINK);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    return row;
  };
  section("alarm-symbolic", t("Change every", "Váltás minden"));
  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  chips->set_homogeneous(true);
  for (int i = 0; i < 4; ++i) {
    rotate_[i].set_name("WallpaperRotate_" + std::to_string(kRotateChoices[i]));
    rotate_[i].signal_clicked().connect([this, i] {
      const auto seconds = kRotateChoices[i];
      // No chip changes here: the mark moves when setInputs brings the new interval, so a failed
      // write leaves the old chip marked.
      save([this, seconds] { return setConversationWallpaperRotateSeconds(container_, conversationId_, seconds); });
    });
    chips->pack_start(rotate_[i], Gtk::PACK_EXPAND_WIDGET);
  }
  card->pack_start(*chips, Gtk::PACK_SHRINK);

  auto* shuffleRow = section("media-playlist-shuffle-symbolic", t("Shuffle images", "Képek keverése"));
  shuffle_.set_valign(Gtk::ALIGN_CENTER);
  shuffleRow->pack_end(shuffle_, Gtk::PACK_SHRINK);
  card->pack_start(*hint(t("After each full pass, play them in a new order", "Minden teljes kör után új sorrendben jönnek")),
                   Gtk::PACK_SHRINK);
  shuffle_.property_active().signal_changed().connect([this] {
    // The property also changes when setInputs sets the switch. Without this check, showing a
    // stored value would be taken for a click and written back.
    if (syncing_) return;
    const bool on = shuffle_.get_active();
    save([this, on] { return setConversationWallpaperShuffle(container_, conversationId_, on); });
  });

  section("applications-graphics-symbolic", t("Dim color", "Homály színe"));
  card->pack_start(*hint(t("Wash the photo toward white, gray, or black", "A kép fehér, szürke vagy fekete felé mosódik")),
                   Gtk::PACK_SHRINK);
  card->pack_start(*tints_, Gtk::PACK_SHRINK);

  auto* dimRow = section("display-brightness-symbolic", t("Dimmer", "Átlátszóság"));
  dimRow->pack_end(percent_, Gtk::PACK_SHRINK);
  card->pack_start(*hint(t("How strong the wallpaper appears behind the chat", "Mennyire látszik a háttér a csevegés mögött")),
                   Gtk::PACK_SHRINK);
  card->pack_start(*slider_, Gtk::PACK_SHRINK);
  pack_start(*card, Gtk::PACK_SHRINK);
}

void SelectedWallpapersPanel::setInputs(const ChatBackgroundCatalog& catalog, const std::vector<std::string>& ids,
                                        const std::optional<std::string>& activeId, std::int64_t rotateSeconds,
                                        bool shuffle, double opacity, WallpaperDimTint tint) {
  // A rebuild deletes the thumbnails and loads their pictures again, so it runs only when the ids,
  // the active photo or the catalog differ; a new interval, shuffle or look leaves the strip
  // alone.
  if (ids != ids_ || activeId != activeId_ || !(catalog == catalog_)) {
    ids_ = ids;
    activeId_ = activeId;
    catalog_ = catalog;
    rebuildStrip(catalog, activeId);
  }
  rotateSeconds_ = rotateSeconds;
  count_.set_text(std::to_string(ids.size()));
  for (int i = 0; i < 4; ++i)
    setWallpaperChipSelected(rotate_[i], rotateLabel(i, hungarian_), kRotateChoices[i] == rotateSeconds);
  syncing_ = true;
  shuffle_.set_active(shuffle);
  syncing_ = false;
  // Comes after the strip, so showLook reaches the previews just built; without it they would keep
  // their default look of 30 % and white.
  syncLook(opacity, tint, false);
}

bool SelectedWallpapersPanel::rotateChipSelected(int index) const {
  return const_cast<Gtk::Button&>(rotate_[index]).get_style_context()->has_class("selected");
}

// Builds one slot per distinct id, in the order of ids_. Pointers handed out by thumbButton,
// removeButton and thumbPreview die with the old strip, so they must be looked up again after a
// rebuild.
void SelectedWallpapersPanel::rebuildStrip(const ChatBackgroundCatalog& catalog,
                                           const std::optional<std::string>& activeId) {
  for (auto* child : strip_.get_children()) {
    strip_.remove(*child);
    delete child;
  }
  thumbs_.clear();
  const auto& downloaded = container_.read(chatWallpaperDownloadsProvider);
  for (const auto& id : ids_) {
    // thumbs_ has one entry per id, so a repeated id keeps its first thumbnail: a, b, a gives two.
    if (thumbs_.count(id)) continue;
    const ChatBackgroundImage* image = catalog.findById(id);
    auto* slot = Gtk::make_managed<Gtk::Overlay>();
    // The slot is 8 px wider and 10 px higher than the 72 by 118 thumbnail, which sits bottom
    // left; the remove button sits top right and so sticks out over the corner.
    slot->set_size_request(80, 128);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("wallpaper-thumb");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_START);
    button->set_valign(Gtk::ALIGN_END);
    auto* stack = Gtk::make_managed<Gtk::Overlay>();
    auto* preview = Gtk::make_managed<DimmedWallpaperPreview>(kThumbW, kThumbH, 12);
    stack->add(*preview);
    auto* frame = Gtk::make_managed<PlaylistThumbFrame>(activeId == id);
    stack->add_overlay(*frame);
    // The frame covers the whole thumbnail; pass-through lets clicks reach the button below it.
    stack->set_overlay_pass_through(*frame, true);
    button->add(*stack);
    if (image) {
      // Copies the record, because image points into the caller's catalog, which need not outlive
      // this call.
      button->signal_clicked().connect([this, img = *image] {
        if (open_) open_(img);
      });
    } else {
      // The catalog no longer lists it: a placeholder that opens nothing, still removable.
      preview->setUnknown(true);
    }
    slot->add(*button);
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    remove->get_style_context()->add_class("wallpaper-thumb-remove");
    remove->set_halign(Gtk::ALIGN_END);
    remove->set_valign(Gtk::ALIGN_START);
    remove->signal_clicked().connect([this, id] {
      save([this, id] { return removeConversationWallpaperFromPlaylist(container_, conversationId_, id); });
    });
    slot->add_overlay(*remove);
    strip_.pack_start(*slot, Gtk::PACK_SHRINK);
    thumbs_[id] = Thumb{button, remove, preview};
    if (image)
      loadCatalogPicture(tasks_, container_, *image, downloaded.count(id) > 0, [this, id](const std::string& path) {
        // Looks the preview up by id instead of keeping its pointer: a rebuild may have deleted it
        // before the file arrives, and an id no longer listed gives null.
        if (auto* p = thumbPreview(id)) p->setPhoto(path, kThumbW * get_scale_factor());
      });
  }
  strip_.show_all();
  // New remove buttons start enabled, so a rebuild during a write must switch them off again.
  setControlsEnabled(!saving_);
}

Gtk::Button* SelectedWallpapersPanel::thumbButton(const std::string& id) {
  auto it = thumbs_.find(id);
  return it == thumbs_.end() ? nullptr : it->second.button;
}

Gtk::Button* SelectedWallpapersPanel::removeButton(const std::string& id) {
  auto it = thumbs_.find(id);
  return it == thumbs_.end() ? nullptr : it->second.remove;
}

DimmedWallpaperPreview* SelectedWallpapersPanel::thumbPreview(const std::string& id) {
  auto it = thumbs_.find(id);
  return it == thumbs_.end() ? nullptr : it->second.preview;
}

void SelectedWallpapersPanel::showLook() {
  for (auto& [id, thumb] : thumbs_) thumb.preview->setLook(tint_, opacity_);
  tints_->setValue(tint_);
  percent_.set_text(wallpaperOpacityPercent(opacity_));
}

void SelectedWallpapersPanel::setControlsEnabled(bool on) {
  slider_->set_sensitive(on);
  tints_->set_sensitive(on);
  shuffle_.set_sensitive(on);
  for (auto& chip : rotate_) chip.set_sensitive(on);
  for (auto& [id, thumb] : thumbs_) thumb.remove->set_sensitive(on);
}

}  // namespace vantrel
