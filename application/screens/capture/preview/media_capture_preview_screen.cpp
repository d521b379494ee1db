/*
 * Shows a picked or captured photo or video before it is sent, with a caption, a quality choice,
 * drawing and cropping for photos and trimming for videos. showMediaCapturePreview owns the window
 * and waits for its answer, which finish() delivers once: a result when the user sends, or nothing
 * when they go back. Sending marks the screen busy, exports the file in a task and then finishes;
 * a failed export clears the busy state so the user can try again. Tasks may outlive the user's
 * interest, so after a wait they look at closed_ before touching the screen. imagePath_ follows
 * the latest edit of a photo, while request_.path stays the untouched original.
 */
#include "application/screens/capture/preview/media_capture_preview_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/video_player_view.h"
#include "application/services/camera/capture_normalize.h"
#include "application/services/camera/capture_video_trim.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/capture_preview/capture_preview_rules.h"
#include "application/widgets/media/media_trim_strip.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/delay.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

// The open preview, or null. The constructor sets it last; finish() and the destructor clear it,
// each only if it still points to their own screen, so an old screen going late cannot unset a
// newer one.
MediaCapturePreviewScreen* g_current = nullptr;

// A function-local static is built at first use, so editors can be set at any point of start-up.
// buildLayout looks here once to decide which tool buttons exist, and the open methods look again
// at each tap.
CapturePreviewEditors& editorsSlot() {
  static CapturePreviewEditors editors;
  return editors;
}

// Empty means there is no gallery to save to. Each screen copies the value while it is built, so a
// later change does not reach a preview that is already open.
std::optional<CaptureGallerySaver>& gallerySaverSlot() {
  static std::optional<CaptureGallerySaver> saver;
  return saver;
}

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Comes to 104 px. The 16 is the caption's top and bottom margin of 8 px each, set in buildLayout,
// so the two must change together.
constexpr int kCaptionMaxHeight = 4 * 22 + 16;  // four lines of 16 px text and the margins

const char* kCss = R"(
.capture-preview { background-color: #000000; }
.capture-preview-play { border-radius: 28px; min-width: 56px; min-height: 56px; padding: 0;
  background-image: none; background-color: rgba(0,0,0,0.42); color: #ffffff; border: none; box-shadow: none; }
.capture-preview-panel { background-color: rgba(0,0,0,0.78); border-top: 1px solid rgba(255,255,255,0.08);
  padding: 12px 12px 30px 12px; }
.capture-preview-caption, .capture-preview-caption text { background-color: #2C2C2E; color: #ffffff;
  font-size: 16px; border-radius: 18px; }
.capture-preview-label { color: #ffffff; }
.capture-preview-note { color: rgba(255,255,255,0.7); font-size: 12px; }
.capture-preview-busy { background-color: rgba(0,0,0,0.5); }
.capture-preview-add { background-image: none; background-color: transparent; border: none; box-shadow: none;
  color: rgba(255,255,255,0.85); }
)";

// The provider is attached to the whole display, not to one window. Without the flag each preview
// opened would add another copy of the same rules.
void installCss() {
  static bool done = false;
  if (done) return;
  done = true;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(kCss);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void roundButton(Gtk::Button& b, const char* icon, const char* klass) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b.get_style_context()->add_class(klass);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_valign(Gtk::ALIGN_CENTER);
  b.set_halign(Gtk::ALIGN_CENTER);
}

// The picture at the size it is shown, upright, and the size of the upright file (its EXIF
// orientation applied); read on a worker through the guarded decoder, so an oversized picture is
// refused before any pixel buffer exists.
struct ShownPicture {
  // Both fields are set together or both stay empty, so a caller may test either one to learn
  // whether the load worked.
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  std::optional<std::pair<int, int>> uprightSize;
};
// Runs on a worker thread and so touches no widget. Any failure gives an empty result and not an
// exception.
ShownPicture loadShownPicture(const std::string& path) {
  ShownPicture out;
  try {
    auto pb = platform::image::pictureFromFile(path, 1600, 1600);
    if (!pb) return out;
    int w = 0, h = 0;
    // The size comes from the file's header and not from the pixbuf, which may have been scaled to
    // fit 1600 by 1600 and would then report the smaller size.
    if (!gdk_pixbuf_get_file_info(path.c_str(), &w, &h) || w <= 0 || h <= 0) return out;
    const std::string orientation = pb->get_option("orientation");
    // Orientations 5 to 8 include a quarter turn, so the sides change places: a file stored as
    // 4000 by 3000 with orientation 6 is reported as 3000 by 4000.
    if (orientation == "5" || orientation == "6" || orientation == "7" || orientation == "8") std::swap(w, h);
    auto upright = pb->apply_embedded_orientation();
    out.pixbuf = upright ? upright : pb;
    out.uprightSize = std::make_pair(w, h);
  } catch (const Glib::Error&) {
    out = {};
  }
  return out;
}

}  // namespace

void MediaCapturePreviewScreen::setImageEditors(CapturePreviewEditors editors) {
  editorsSlot() = std::move(editors);
}

void MediaCapturePreviewScreen::setGallerySaver(std::optional<CaptureGallerySaver> saver) {
  gallerySaverSlot() = std::move(saver);
}

MediaCapturePreviewScreen* MediaCapturePreviewScreen::current() { return g_current; }

// The qualities are read from the providers once, as starting values; from then on the screen
// works on its own copies. imagePath_ is taken from request_ and not from the parameter, whose
// contents have been moved away.
MediaCapturePreviewScreen::MediaCapturePreviewScreen(platform::state::ProviderContainer& container, Gtk::Window* parent,
                                                     MediaCapturePreviewRequest request)
    : container_(container),
      request_(std::move(request)),
      imagePath_(request_.path),
      sessionQuality_(container.read(uploadVideoQualityProvider)),
      sessionImageHq_(container.read(uploadImageHqProvider)) {
  installCss();
  set_title(request_.fileName);
  set_modal(true);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  if (parent) {
    set_transient_for(*parent);
    int w = 0, h = 0;
    parent->get_size(w, h);
    set_default_size(std::max(w, 360), std::max(h, 560));
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  } else {
    set_default_size(480, 760);
  }
  get_style_context()->add_class("capture-preview");
  buildLayout();
  // The order matters: show_all() reveals every widget not marked no-show-all, and the calls after
  // it then hide what the present state does not want. Run earlier, their hiding would be undone.
  show_all();
  refreshCaptionRow();
  refreshQuality();
  busyLayer_.hide();
  if (request_.isVideo) {
    image_.hide();
    play_.hide();
    poster_.hide();
    tasks_.spawn([this] { return initVideo(); });
  } else {
    videoLoader_.hide();
    tasks_.spawn([this] { return probeImageSize(); });
  }
  g_current = this;
  // The screen's own focus, so Enter works before the caption is touched; a caption the user
  // opened meanwhile keeps it, whether or not the window has the display's focus yet.
  Glib::signal_idle().connect_once([alive = life_.token(), this] {
    // The token is tested first because the idle call may come after the screen is destroyed, and
    // the other tests all read members.
    if (!alive.expired() && !closed_ && !captionEditing_ && !caption_.is_focus()) send_.grab_focus();
  });
}

MediaCapturePreviewScreen::~MediaCapturePreviewScreen() {
  if (g_current == this) g_current = nullptr;
  // The caption goes after the row's other widgets; its focus-out on the way must not reach them.
  for (auto& c : captionSignals_) c.disconnect();
  tick_.disconnect();
  hideTimer_.disconnect();
  // An id of 0 means no fade is running, and there is then no callback to remove.
  if (fadeTick_) play_.remove_tick_callback(fadeTick_);
}

// Called once, before show_all(). Widgets marked no-show-all here stay hidden until a refresh
// method or a later step shows them. Pickers, strip and tool buttons that do not suit the request
// are never created, and the null pointers left behind are what the other methods test.
void MediaCapturePreviewScreen::buildLayout() {
  add(root_);
  root_.add(column_);
  // Top bar: back.
  back_.set_tooltip_text(pick("Back", "Vissza"));
  top_.set_margin_start(12);
  top_.set_margin_top(8);
  top_.pack_start(back_, Gtk::PACK_SHRINK);
  column_.pack_start(top_, Gtk::PACK_SHRINK);
  // Media area.
  image_.signal_draw().connect(sigc::mem_fun(*this, &MediaCapturePreviewScreen::drawImage), false);
  image_.set_hexpand(true);
  image_.set_vexpand(true);
  installZoomGestures();
  // An overlay stacks its children in the order they are added, so the play button lies above the
  // poster, and the poster above the loader.
  media_.add(image_);
  videoLoader_.set_size_request(36, 36);
  videoLoader_.set_halign(Gtk::ALIGN_CENTER);
  videoLoader_.set_valign(Gtk::ALIGN_CENTER);
  videoLoader_.start();
  media_.add_overlay(videoLoader_);
  poster_.set_halign(Gtk::ALIGN_CENTER);
  poster_.set_valign(Gtk::ALIGN_CENTER);
  poster_.set_no_show_all(true);
  media_.add_overlay(poster_);
  roundButton(play_, "media-playback-start-symbolic", "capture-preview-play");
  play_.set_image(playIcon_);
  refreshPlayIcon();
  play_.set_no_show_all(true);
  play_.signal_clicked().connect([this] {
    if (controlsVisible_) togglePlayback();  // a hiding button takes no touch
  });
  media_.add_overlay(play_);
  column_.pack_start(media_, Gtk::PACK_EXPAND_WIDGET);
  // Quality, then (videos) the trim strip.
  sendAs_.set_text(pick("Send as", "Küldés"));
  sendAs_.set_halign(Gtk::ALIGN_START);
  sendAs_.get_style_context()->add_class("capture-preview-label");
  qualityBox_.set_margin_start(16);
  qualityBox_.set_margin_end(16);
  qualityBox_.set_margin_top(8);
  qualityBox_.pack_start(sendAs_, Gtk::PACK_SHRINK);
  // Just one of the two pickers is made, and refreshQuality updates whichever exists.
  if (request_.isVideo) {
    videoPicker_ = std::make_unique<SettingsChoicePicker<UploadVideoQuality>>(
        std::vector<SettingsChoice<UploadVideoQuality>>{{UploadVideoQuality::sd, "SD", "video-x-generic-symbolic"},
                                                        {UploadVideoQuality::hd, "HD", "video-display-symbolic"},
                                                        {UploadVideoQuality::twoK, "2K", "starred-symbolic"}},
        sessionQuality_, [this](const UploadVideoQuality& q) { chooseVideoQuality(q); });
    videoPicker_->setAccent(0xFF7C6FF0);
    qualityBox_.pack_start(*videoPicker_, Gtk::PACK_SHRINK);
  } else {
    hqPicker_ = std::make_unique<SettingsChoicePicker<bool>>(
        std::vector<SettingsChoice<bool>>{{false, pick("Standard", "Normál"), "image-x-generic-symbolic"},
                                          {true, "HQ", "starred-symbolic"}},
        sessionImageHq_, [this](const bool& hq) { chooseImageHq(hq); });
    hqPicker_->setAccent(0xFF7C6FF0);
    qualityBox_.pack_start(*hqPicker_, Gtk::PACK_SHRINK);
    // What HQ means for privacy: the file leaves exactly as it is.
    hqNote_.set_text(pick("HQ sends the original file as it is, with its location data.",
                          "HQ: az eredeti fájl változatlanul megy el, a helyadataival együtt."));
    hqNote_.set_line_wrap(true);
    hqNote_.set_xalign(0);
    hqNote_.get_style_context()->add_class("capture-preview-note");
    hqNote_.set_no_show_all(true);
    qualityBox_.pack_start(hqNote_, Gtk::PACK_SHRINK);
  }
  column_.pack_start(qualityBox_, Gtk::PACK_SHRINK);
  if (request_.isVideo) {
    // Managed, so the column it is packed into owns it. For photos strip_ stays null, which
    // setBusy checks.
    strip_ = Gtk::make_managed<MediaTrimStrip>(MediaTrimStrip::Callbacks{
        .onChanged = [this](long long s, long long e) { onRangeChanged(s, e); },
        .onSeek = [this](long long ms) { onStripSeek(ms); },
        .onHandleMoved = [this](long long ms) { onHandleMoved(ms); },
    });
    strip_->set_margin_top(8);
    strip_->set_margin_start(16 + MediaTrimStrip::kHandleTouchWidth / 2);
    strip_->set_margin_end(16 + MediaTrimStrip::kHandleTouchWidth / 2);
    column_.pack_start(*strip_, Gtk::PACK_SHRINK);
  }
  // Bottom panel: caption row and tool row.
  panel_.get_style_context()->add_class("capture-preview-panel");
  // Its bottom padding is 22 px, the system's bottom inset (none on X11) and 8 px.
  panel_.set_margin_top(10);
  addMessage_.set_label(pick("Add Message", "Üzenet hozzáadása"));
  addMessage_.get_style_context()->add_class("capture-preview-add");
  addMessage_.set_relief(Gtk::RELIEF_NONE);
  addMessage_.signal_clicked().connect([this] {
    // Set before the refresh, because an empty caption is shown only while it is being edited, and
    // a hidden field could not take the focus on the line after.
    captionEditing_ = true;
    refreshCaptionRow();
    caption_.grab_focus();
  });
  caption_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  caption_.set_accepts_tab(false);
  caption_.set_left_margin(12);
  caption_.set_right_margin(12);
  caption_.set_top_margin(8);
  caption_.set_bottom_margin(8);
  caption_.set_hexpand(true);
  caption_.get_style_context()->add_class("capture-preview-caption");
  caption_.set_no_show_all(true);
  prepareEditableField(caption_);
  // The connections are kept so that the destructor can cut them. The handlers run before GTK's
  // own and return false, so the text view still does its normal focus work.
  captionSignals_.push_back(caption_.signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        captionEditing_ = true;
        refreshCaptionRow();
        return false;
      },
      false));
  captionSignals_.push_back(caption_.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        // The window losing the display's focus is no leaving of the field: the caption stays
        // open for the user's return. GTK sends that focus-out after clearing the window's
        // toplevel focus but before clearing its active state, so both are looked at.
        if (auto* w = dynamic_cast<Gtk::Window*>(caption_.get_toplevel());
            w && (!w->is_active() || !w->has_toplevel_focus()))
          return false;
        captionEditing_ = false;
        refreshCaptionRow();
        return false;
      },
      false));
  // Text can also arrive without the focus, through setCaption, and the field must then replace
  // the "Add Message" button.
  captionSignals_.push_back(caption_.get_buffer()->signal_changed().connect([this] { refreshCaptionRow(); }));
  // Beside the caption while it is edited, in the tool row's Send's place, and as that Send: its
  // press leaves the focus in the caption, because a focus-out ends the editing and would swap
  // this row under the pointer, leaving the click to end the editing only.
  captionSend_.set_tooltip_text(pick("Send", "Küldés"));
  captionSend_.set_focus_on_click(false);
  captionSend_.set_no_show_all(true);
  captionRow_.pack_start(addMessage_, Gtk::PACK_EXPAND_WIDGET);
  // One to four lines, then it scrolls.
  captionScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
  // The field grows with its text up to the maximum height. Past that the external policy lets it
  // scroll without showing a scroll bar.
  captionScroll_.set_propagate_natural_height(true);
  captionScroll_.set_max_content_height(kCaptionMaxHeight);
  captionScroll_.set_hexpand(true);
  captionScroll_.set_no_show_all(true);
  captionScroll_.add(caption_);
  captionRow_.pack_start(captionScroll_, Gtk::PACK_EXPAND_WIDGET);
  captionRow_.pack_start(captionSend_, Gtk::PACK_SHRINK);
  panel_.pack_start(captionRow_, Gtk::PACK_SHRINK);
  // Tools: the image editors (while any is registered), space, send.
  if (!request_.isVideo) {
    // The button is made only if an editor is registered at this moment. It starts with no action;
    // refreshTools at the end of the tool row supplies it.
    if (editorsSlot().draw) {
      drawButton_ = Gtk::make_managed<TalvoRoundMediaButton>("document-edit-symbolic", nullptr);
      drawButton_->set_tooltip_text(pick("Draw", "Rajzolás"));
      editorTools_.pack_start(*drawButton_, Gtk::PACK_SHRINK);
    }
    if (editorsSlot().crop) {
      cropButton_ = Gtk::make_managed<TalvoRoundMediaButton>("edit-cut-symbolic", nullptr);
      cropButton_->set_tooltip_text(pick("Crop and rotate", "Vágás és forgatás"));
      editorTools_.pack_start(*cropButton_, Gtk::PACK_SHRINK);
    }
  }
  // With neither editor present the box is kept out of show_all(), so an empty box takes no place
  // in the row.
  editorTools_.set_no_show_all(!drawButton_ && !cropButton_);
  tools_.pack_start(editorTools_, Gtk::PACK_SHRINK);
  send_.set_tooltip_text(pick("Send", "Küldés"));
  send_.set_can_default(true);
  tools_.pack_end(send_, Gtk::PACK_SHRINK);
  // Save-and-send only where the device has a photo gallery the app may write to.
  saver_ = gallerySaverSlot();
  if (saver_) {
    saveAndSend_ = std::make_unique<TalvoSaveAndSendButton>(nullptr);
    saveAndSend_->set_tooltip_text(pick("Save to Gallery and send", "Mentés a galériába és küldés"));
    saveAndSend_->set_margin_end(4);
    tools_.pack_end(*saveAndSend_, Gtk::PACK_SHRINK);
  }
  // Must come after the buttons are created, since it skips those that are still null and they
  // would stay without an action until the next change of the busy state.
  refreshTools();
  panel_.pack_start(tools_, Gtk::PACK_SHRINK);
  column_.pack_start(panel_, Gtk::PACK_SHRINK);
  // Busy layer over everything.
  busyLayer_.get_style_context()->add_class("capture-preview-busy");
  busySpinner_.set_size_request(36, 36);
  busySpinner_.set_halign(Gtk::ALIGN_CENTER);
  busySpinner_.set_valign(Gtk::ALIGN_CENTER);
  busyLayer_.add(busySpinner_);
  busyLayer_.set_no_show_all(true);
  busySpinner_.show();
  // Added to the outer overlay after the column, so it is drawn above the media, the caption and
  // the tools alike.
  root_.add_overlay(busyLayer_);
}

// ---- image ---------------------------------------------------------------------------------

platform::Task<void> MediaCapturePreviewScreen::probeImageSize() {
  // The worker gets its own copy of the path, since imagePath_ belongs to the main thread and may
  // be replaced while the picture loads.
  const std::string path = imagePath_;
  auto load = platform::runInWorker([path] { return loadShownPicture(path); });
  ShownPicture shown = co_await platform::guarded(life_, std::move(load));
  // Set even when the load failed: it tells that the attempt is over, not that a size is known.
  // For that, imageSize_ must be tested.
  imageProbed_ = true;
  if (closed_ || !shown.uprightSize) co_return;
  imageSize_ = shown.uprightSize;
  shown_ = shown.pixbuf;
  image_.queue_draw();
}

// The zoom is applied first, so it acts on everything drawn after it and the drawing stays fixed
// to the picture while the user zooms and pans.
bool MediaCapturePreviewScreen::drawImage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = image_.get_allocated_width(), h = image_.get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (!shown_ || w <= 0 || h <= 0) return true;
  // The zoom is applied first, so it acts on everything drawn after it, and the drawing stays
  // fixed to the picture while the user zooms and pans.
  cr->translate(zoom_.tx, zoom_.ty);
  cr->scale(zoom_.scale, zoom_.scale);
  // The smaller ratio lets the whole picture fit. A 1600 by 1200 picture in a 400 by 600 area
  // gives min(0.25, 0.5) = 0.25, so it is drawn at 400 by 300 and moved down by 150 to sit in the
  // middle.
  const double scale = std::min(w / shown_->get_width(), h / shown_->get_height());
  const double dw = shown_->get_width() * scale, dh = shown_->get_height() * scale;
  cr->translate((w - dw) / 2, (h - dh) / 2);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, shown_, 0, 0);
  cr->paint();
  // The drawing over exactly the picture's rectangle, once the picture's size is known.
  if (!strokes_.empty() && imageSize_) {
    // Takes back the fitting scale but keeps the origin at the picture's corner, so the strokes
    // get a rectangle in display pixels. In the example above that is 0, 0, 400, 300.
    cr->scale(1 / scale, 1 / scale);
    paintStrokes(cr, strokes_, {}, 0, 0, MediaRect{0, 0, dw, dh});
  }
  // Tells GTK the drawing is done, so the widget's own handler does not run after it.
  return true;
}

void MediaCapturePreviewScreen::installZoomGestures() {
  image_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK | Gdk::TOUCH_MASK |
                    Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  pinch_ = Gtk::GestureZoom::create(image_);
  pinch_->signal_begin().connect([this](GdkEventSequence*) { pinchBegin(); });
  pinch_->signal_scale_changed().connect([this](double scale) {
    // The middle of the area serves as the focus if the gesture has no centre to report.
    double cx = image_.get_allocated_width() / 2.0, cy = image_.get_allocated_height() / 2.0;
    pinch_->get_bounding_box_center(cx, cy);
    pinchChanged(scale, cx, cy);
  });
  pan_ = Gtk::GestureDrag::create(image_);
  // The drag reports its offset from where it began, while panBy wants steps. Offsets of 10 and
  // then 25 therefore move the picture by 10 and then by 15, and the memory must return to 0 at
  // each new drag.
  pan_->signal_drag_begin().connect([this](double, double) { panLastX_ = panLastY_ = 0; });
  pan_->signal_drag_update().connect([this](double dx, double dy) {
    panBy(dx - panLastX_, dy - panLastY_);
    panLastX_ = dx;
    panLastY_ = dy;
  });
  image_.signal_scroll_event().connect(sigc::mem_fun(*this, &MediaCapturePreviewScreen::onImageScroll), false);
}

// On a desktop without a touch screen, ctrl+wheel stands for the pinch; a plain wheel does nothing.
bool MediaCapturePreviewScreen::onImageScroll(GdkEventScroll* event) {
  // Returning false passes the event on, so a plain wheel stays available to whatever else listens
  // for it.
  if (!(event->state & GDK_CONTROL_MASK)) return false;
  double factor = 1;
  // One notch up enlarges by a tenth and one down undoes exactly that. Smooth scrolling reports
  // fractions, with negative values for up: a delta of -1 gives 1.1, and 2 gives 1 / 1.21, about
  // 0.83. A sideways scroll leaves the factor at 1.
  if (event->direction == GDK_SCROLL_UP) factor = 1.1;
  else if (event->direction == GDK_SCROLL_DOWN) factor = 1 / 1.1;
  else if (event->direction == GDK_SCROLL_SMOOTH) factor = std::pow(1.1, -event->delta_y);
  zoomBy(factor, event->x, event->y);
  return true;
}

// The one way in for both the wheel and the pinch. The factor multiplies the present zoom, and the
// focus is given in the image widget's own coordinates.
void MediaCapturePreviewScreen::zoomBy(double factor, double focusX, double focusY) {
  if (busy_ || request_.isVideo) return;
  zoom_ = zoomPreviewAbout(zoom_, factor, focusX, focusY, image_.get_allocated_width(), image_.get_allocated_height());
  image_.queue_draw();
}

// A gesture starts at scale 1, so the first step is measured from there and not from where the
// last pinch ended.
void MediaCapturePreviewScreen::pinchBegin() { pinchLast_ = 1; }

// The gesture reports its scale since it began; the view takes the step since the last report.
void MediaCapturePreviewScreen::pinchChanged(double scale, double focusX, double focusY) {
  // Reports of 1.5 and then 1.8 give steps of 1.5 and 1.2, which multiply to 1.8 again. The test
  // for positive values keeps a zero from being divided by or from collapsing the view.
  if (pinchLast_ > 0 && scale > 0) zoomBy(scale / pinchLast_, focusX, focusY);
  pinchLast_ = scale;
}

// Takes steps in widget pixels, not offsets since the drag began. Like zoomBy it ignores input
// while busy, so the view holds still during an export.
void MediaCapturePreviewScreen::panBy(double dx, double dy) {
  if (busy_ || request_.isVideo) return;
  zoom_ = panPreview(zoom_, dx, dy, image_.get_allocated_width(), image_.get_allocated_height());
  image_.queue_draw();
}

platform::Task<void> MediaCapturePreviewScreen::openDrawEditor() {
  // The slot is tested again because the editors can be replaced after the button was made.
  if (busy_ || !editorsSlot().draw) co_return;
  auto open = editorsSlot().draw(this, imagePath_, strokes_);
  auto drawn = co_await platform::guarded(life_, std::move(open));
  // No value means the editor was cancelled, and the strokes stay as they were. That differs from
  // an empty list, which is an answer.
  if (!drawn || closed_) co_return;
  strokes_ = std::move(*drawn);  // an empty list takes the drawing away
  image_.queue_draw();
}

// Cropping gives a new picture with the drawing already in its pixels. The strokes and the current
// picture are changed only once a cropped file has come back, so cancelling loses nothing.
platform::Task<void> MediaCapturePreviewScreen::openCropEditor() {
  if (busy_ || !editorsSlot().crop) co_return;
  // The crop works on the picture as it would be sent: with the drawing flattened in.
  auto flatten = exportImage(true);
  const std::string flat = co_await platform::guarded(life_, std::move(flatten));
  if (closed_) co_return;
  auto open = editorsSlot().crop(this, flat);
  auto cropped = co_await platform::guarded(life_, std::move(open));
  // The flattened copy was only the crop's input (a cancelled crop keeps the drawing over the
  // picture as it was).
  if (flat != imagePath_ && (!cropped || flat != *cropped))
    platform::runInWorker([flat] { UploadPrivateFiles::removeQuietly(flat); }).detach();
  if (!cropped || closed_) co_return;
  // The strokes are part of the cropped pixels by now; left in the list they would be painted a
  // second time, and over the wrong places.
  strokes_.clear();
  replaceImage(*cropped);
  auto probe = probeImageSize();
  co_await std::move(probe);
}

// An earlier edit's file is superseded; the picked or captured original is not ours to drop.
void MediaCapturePreviewScreen::replaceImage(const std::string& path) {
  // The path is copied into the worker's job, because imagePath_ changes right after and the job
  // may outlast the screen.
  if (imagePath_ != request_.path && imagePath_ != path)
    platform::runInWorker([old = imagePath_] { UploadPrivateFiles::removeQuietly(old); }).detach();
  imagePath_ = path;
  // Size, pixels and zoom all belong to the old picture. With shown_ empty the area is painted
  // black until probeImageSize has loaded the new file, so callers start a probe after this.
  imageSize_.reset();
  shown_.reset();
  zoom_ = {};
  image_.queue_draw();
}

// With flattenOnly the result is input for the crop editor, and strokes_ and imagePath_ stay
// untouched. Without it the result is the file to send, and a baked drawing becomes the screen's
// current picture. With no strokes the first case returns imagePath_ itself, which the caller must
// not delete.
platform::Task<std::string> MediaCapturePreviewScreen::exportImage(bool flattenOnly) {
  if (!strokes_.empty()) {
    std::optional<std::string> drawn;
    try {
      auto bake = bakeDrawingStrokes(imagePath_, strokes_);
      drawn = co_await platform::guarded(life_, std::move(bake));
    } catch (const platform::OwnerGone&) {
      // Rethrown before the general handler, which would otherwise be free to treat a vanished
      // screen as a failed drawing and go on using its members.
      throw;
    } catch (const std::exception& e) {
      // A picture that does not decode goes as it is, without the drawing.
      g_warning("Capture preview: the drawing is dropped: %s", e.what());
    }
    if (drawn) {
      if (!flattenOnly && !closed_) {
        // The drawing now lives in the new file, so the list is emptied. If a later step fails and
        // the user sends again, it is not baked in twice.
        strokes_.clear();
        replaceImage(*drawn);
        tasks_.spawn([this] { return probeImageSize(); });
      }
      co_return *drawn;
    }
    // The file goes without the drawing, so the preview stops showing it too. This is reached with
    // strokes only when baking gave no file.
    if (!flattenOnly) strokes_.clear();
  }
  if (flattenOnly) co_return imagePath_;  // the crop editor reads the picture upright itself
  // Only a picture without a baked drawing comes this far; a baked file has been returned above.
  auto upright = normalizeCapturedPhoto(imagePath_);
  co_return co_await platform::guarded(life_, std::move(upright));
}

// ---- caption, quality ------------------------------------------------------------------------

void MediaCapturePreviewScreen::refreshCaptionRow() {
  const bool hasText = caption_.get_buffer()->size() > 0;
  const bool field = captionEditing_ || hasText;
  addMessage_.set_visible(!field);
  caption_.set_visible(field);
  captionScroll_.set_visible(field);
  captionSend_.set_visible(captionEditing_);
  tools_.set_visible(!captionEditing_);
}

void MediaCapturePreviewScreen::setCaption(const std::string& text) {
  caption_.get_buffer()->set_text(text);
  refreshCaptionRow();
}

std::string MediaCapturePreviewScreen::captionText() const {
  return const_cast<Gtk::TextView&>(caption_).get_buffer()->get_text();
}

// The choice applies here at once and is also handed to the shared provider, unlike
// chooseVideoQuality, which changes this screen alone.
void MediaCapturePreviewScreen::chooseImageHq(bool hq) {
  if (busy_ || request_.isVideo) return;
  // The choice applies here at once and is also handed to the shared provider, unlike
  // chooseVideoQuality, which changes this screen alone.
  sessionImageHq_ = hq;
  tasks_.spawn([this, hq]() { return platform::state::notifierOf(container_, uploadImageHqProvider).setHq(hq); });
  refreshQuality();
}

void MediaCapturePreviewScreen::chooseVideoQuality(UploadVideoQuality q) {
  if (busy_ || !request_.isVideo) return;
  sessionQuality_ = q;  // this send only
  refreshQuality();
}

// Called after a choice and after each change of busy_, so that the pickers show the current value
// and ask again whether they may be used.
void MediaCapturePreviewScreen::refreshQuality() {
  if (hqPicker_) {
    hqPicker_->setValue(sessionImageHq_);
    hqPicker_->setEnabled([this](const bool&) { return !busy_; });
    hqNote_.set_visible(sessionImageHq_);
  }
  if (videoPicker_) {
    videoPicker_->setValue(sessionQuality_);
    videoPicker_->setEnabled([this](const UploadVideoQuality&) { return !busy_; });
  }
}

// ---- send, back ------------------------------------------------------------------------------

void MediaCapturePreviewScreen::setBusy(bool busy) {
  // Changed first, because refreshTools and refreshQuality below read it to decide what to enable.
  busy_ = busy;
  busyLayer_.set_visible(busy);
  if (busy) busySpinner_.start();
  else busySpinner_.stop();
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&play_, &caption_}) w->set_sensitive(!busy);
  if (strip_) strip_->set_sensitive(!busy);
  refreshTools();
  refreshQuality();
}

// Every control takes its callback away while busy, which disables it.
void MediaCapturePreviewScreen::refreshTools() {
  // The choice is made when this runs and not when a button is tapped, so the method has to run
  // again whenever busy_ changes.
  auto when = [this](std::function<void()> f) { return busy_ ? std::function<void()>{} : std::move(f); };
  back_.setOnTap(when([this] { back(); }));
  if (drawButton_) drawButton_->setOnTap(when([this] { tasks_.spawn([this] { return openDrawEditor(); }); }));
  if (cropButton_) cropButton_->setOnTap(when([this] { tasks_.spawn([this] { return openCropEditor(); }); }));
  // Both Send buttons get the same pair of actions, since they stand in for each other as the
  // caption is opened and left.
  for (TalvoSendButton* b : {&send_, &captionSend_})
    b->setCallbacks(when([this] { send(); }), when([this] { sendWithEffectPicked(); }));
  if (saveAndSend_) saveAndSend_->setOnTap(when([this] { saveAndSend(); }));
}

void MediaCapturePreviewScreen::send(std::optional<std::string> bubbleEffect) {
  if (busy_ || closed_) return;
  // Set before the task starts, so a second tap or an Enter in between is stopped by the test
  // above and the file is exported once.
  setBusy(true);
  tasks_.spawn([this, bubbleEffect] { return sendNow(bubbleEffect); });
}

void MediaCapturePreviewScreen::sendWithEffectPicked() {
  tasks_.spawn([this] { return sendWithEffect(); });
}

// The screen is not busy while the picker is open. send() makes its own busy check afterwards, so
// a send begun in the meantime is not doubled.
platform::Task<void> MediaCapturePreviewScreen::sendWithEffect() {
  if (busy_ || closed_) co_return;
  auto sheet = showBubbleEffectPicker(this);
  const std::optional<BubbleEffect> effect = co_await platform::guarded(life_, std::move(sheet));
  if (!effect || closed_) co_return;
  send(std::string(bubbleEffectWireName(*effect)));
}

// Picks one of three ways: a trimmed video is cut at the session's quality, an untrimmed one is
// passed through normalizing, and a photo goes through exportImage, which bakes any drawing. Both
// send paths use it, so what is saved to the gallery is also what is sent.
platform::Task<std::string> MediaCapturePreviewScreen::exportFile() {
  if (request_.isVideo) {
    if (userTrimmed()) {
      // Only the kept range leaves the device.
      auto cut = trimCapturedVideo(request_.path, trimStart_, trimEnd_, sessionQuality_);
      co_return co_await platform::guarded(life_, std::move(cut));
    }
    auto pass = normalizeCapturedVideo(request_.path);
    co_return co_await platform::guarded(life_, std::move(pass));
  }
  auto image = exportImage(false);
  co_return co_await std::move(image);
}

platform::Task<void> MediaCapturePreviewScreen::sendNow(std::optional<std::string> bubbleEffect) {
  try {
    // Playback stops before the export, and playing_ is kept in step with the player.
    if (player_ && playing_) {
      player_->pause();
      playing_ = false;
    }
    auto exported = exportFile();
    const std::string path = co_await std::move(exported);
    if (closed_) co_return;
    // The busy state is not cleared on success, as finish() closes the screen.
    finish(resultFor(path, std::move(bubbleEffect)));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_warning("Capture preview: export failed: %s", e.what());
    if (closed_) co_return;
    AppToast::error(this, pick("Could not prepare media", "Nem sikerült előkészíteni a médiát"));
    setBusy(false);
  }
}

// The default start goes into the comparison because it depends on whether the video is a camera
// recording; a start that the preview chose itself can so be told from one the user set.
bool MediaCapturePreviewScreen::userTrimmed() const {
  return trimCutsVideo(trimStart_, trimEnd_, duration_, defaultTrimStartMs(duration_, request_.cameraRecording));
}

TalvoCameraResult MediaCapturePreviewScreen::resultFor(const std::string& path, std::optional<std::string> effect) {
  PreviewResultInputs in;
  in.path = path;
  in.isVideo = request_.isVideo;
  in.fileName = request_.fileName;
  // A video the user did not trim goes whole, lead-in and all: its length is the file's.
  const bool trimmed = userTrimmed();
  // For a 10000 ms video kept from 2000 to 7000 the result carries 2000 and 7000; untrimmed it
  // carries 0 and 10000, whatever trimStart_ holds.
  in.trimStartMs = trimmed ? trimStart_ : 0;
  in.trimEndMs = trimmed ? trimEnd_ : duration_;
  in.captionText = captionText();
  in.quality = sessionQuality_;
  in.imageHq = sessionImageHq_;
  in.bubbleEffect = std::move(effect);
  return buildTalvoCameraResult(in);
}

void MediaCapturePreviewScreen::saveAndSend() {
  if (busy_ || closed_ || !saver_) return;
  setBusy(true);
  tasks_.spawn([this] { return saveAndSendNow(); });
}

platform::Task<void> MediaCapturePreviewScreen::saveAndSendNow() {
  // A copy in the task's own frame, so the callbacks used across the waits below do not depend on
  // the screen's member.
  const CaptureGallerySaver saver = *saver_;
  try {
    if (player_ && playing_) {
      player_->pause();
      playing_ = false;
    }
    auto exported = exportFile();
    const std::string path = co_await std::move(exported);
    if (closed_) co_return;
    auto may = saver.mayWrite();
    bool allowed = co_await platform::guarded(life_, std::move(may));
    // The user is asked only when access is not already there. A refusal ends this attempt without
    // sending, but leaves the screen open for a plain Send.
    if (!allowed) {
      auto ask = saver.requestWrite();
      allowed = co_await platform::guarded(life_, std::move(ask));
    }
    if (closed_) co_return;
    if (!allowed) {
      AppToast::error(this, pick("Gallery access denied", "Galéria hozzáférés megtagadva"));
      setBusy(false);
      co_return;
    }
    auto save = saver.save(path, request_.isVideo);
    co_await platform::guarded(life_, std::move(save));
    if (closed_) co_return;
    // Reached only after the save has succeeded, so a failed save sends nothing. This way of
    // sending carries no bubble effect.
    finish(resultFor(path, std::nullopt));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_warning("Capture preview: save and send failed: %s", e.what());
    if (closed_) co_return;
    AppToast::error(this, pick("Could not save", "Nem sikerült menteni"));
    setBusy(false);
  }
}

// Does nothing while busy, so closing the window cannot cut off a running export. An empty answer
// tells the opener that nothing is to be sent.
void MediaCapturePreviewScreen::back() {
  if (busy_ || closed_) return;
  finish(std::nullopt);
}

void MediaCapturePreviewScreen::finish(std::optional<TalvoCameraResult> result) {
  if (closed_) return;
  // Set before anything else, so that handlers set off by the steps below, such as hiding the
  // window, find the screen closed and the answer is given once.
  closed_ = true;
  tick_.disconnect();
  hideTimer_.disconnect();
  if (player_) player_->stop();
  if (g_current == this) g_current = nullptr;
  // An edit's file is the preview's own: it goes unless it is what the opener now sends.
  if (imagePath_ != request_.path && (!result || result->path != imagePath_))
    platform::runInWorker([edit = imagePath_] { UploadPrivateFiles::removeQuietly(edit); }).detach();
  hide();
  // Last, because it moves the result away and wakes showMediaCapturePreview, which then lets go
  // of the screen. The file check above still needs the result.
  done_.complete(std::move(result));
}

bool MediaCapturePreviewScreen::on_delete_event(GdkEventAny*) {
  back();
  return true;  // the opener destroys the window
}

bool MediaCapturePreviewScreen::on_key_press_event(GdkEventKey* event) {
  // Escape leaves the caption (the tool row comes back) without sending.
  if (event->keyval == GDK_KEY_Escape && captionEditing_ && caption_.is_focus()) {
    // The state changes first so that the tool row is visible again when its Send button takes the
    // focus.
    captionEditing_ = false;
    refreshCaptionRow();
    send_.grab_focus();
    return true;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    // The window sees the key before the focused widget does, so returning true keeps Enter from
    // the caption, while newLine falls through to the call at the end, which passes the key on.
    switch (previewEnterAction(busy_, shift)) {
      case PreviewEnterAction::swallow:
        return true;
      case PreviewEnterAction::newLine:
        break;  // the field writes the line break
      case PreviewEnterAction::send:
        send();
        return true;
    }
  }
  return Gtk::Window::on_key_press_event(event);
}

platform::Task<std::optional<TalvoCameraResult>> showMediaCapturePreview(platform::state::ProviderContainer& container,
                                                                         Gtk::Window* parent,
                                                                         MediaCapturePreviewRequest request) {
  // The shared pointer lives in this coroutine's frame and keeps the window alive until the answer
  // is in. The container is held by reference, so it must outlast the wait.
  auto screen = std::make_shared<MediaCapturePreviewScreen>(container, parent, std::move(request));
  screen->present();
  auto answer = screen->result();
  auto result = co_await std::move(answer);
  // Resumed on a later turn than the screen's own handler: the window may go now.
  co_return result;
}

}  // namespace vantrel
