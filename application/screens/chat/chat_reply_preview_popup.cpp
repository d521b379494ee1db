/*
 * Shows a quoted message in a modal card and reports whether the user wants to go to it.
 * showChatReplyPreview() measures the window, creates the card and awaits the modal layer; the
 * go-to button closes that layer with true, and a missing or different result counts as no. The
 * card takes its sizes from replyPopupLayout() and adds the thumbnail, the text and the type row
 * only where that layout asks for them.
 */
#include "application/screens/chat/chat_reply_preview_popup.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <any>
#include <cmath>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/core/data/users_notifier.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"

namespace vantrel {

namespace {

// The popup built last, not owned here. The constructor sets it, and the destructor clears it only
// if it still points to the dying object, so an older popup going away does not erase a newer one.
ChatReplyPreviewPopup* gCurrent = nullptr;
constexpr double kTransitionMs = 240;

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .chat-reply-barrier { background-color: rgba(0,0,0,0.40); }
    .chat-reply-preview { background-color: #FFFFFF; color: #1A1430; border-radius: 20px; padding: 12px; }
    .chat-reply-preview.dark { background-color: #211C33; color: #F1EEFB; }
    .chat-reply-preview .chat-reply-name { font-weight: 700; }
    .chat-reply-preview button.chat-reply-goto { border-radius: 12px; min-height: 28px; min-width: 28px; padding: 2px; }
    .chat-reply-preview .chat-reply-type-tile { background-color: alpha(#7C6FF0, 0.14); border-radius: 10px; padding: 8px; }
  )css");
}

// The reply thumbnail: the picture decoded at the box's size, corners rounded by 16.
class ReplyThumb : public Gtk::DrawingArea {
 public:
  ReplyThumb(std::shared_ptr<BubbleImageStore> images, BubbleImageRequest request, int width, int height)
      : images_(std::move(images)), request_(std::move(request)) {
    set_size_request(width, height);
    // While the store has no picture, on_draw() paints a grey box. The change signal queues
    // another draw, which looks the picture up again.
    if (images_) changed_ = images_->signalChanged().connect([this] { queue_draw(); });
  }
  // The store is shared and can outlive this widget, and the connected lambda holds a raw this, so
  // the connection is cut here.
  ~ReplyThumb() override { changed_.disconnect(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cairo_t* c = cr->cobj();
    const BubbleRect r{0, 0, static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())};
    bubbleRoundedRect(c, r, {16, 16, 16, 16});
    cairo_clip(c);
    cairo_surface_t* picture = images_ ? images_->lookup(request_) : nullptr;
    if (!picture) {
      cairo_set_source_rgb(c, 0.85, 0.85, 0.87);
      cairo_paint(c);
      return true;
    }
    const double pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
    // A surface without width or height would put a zero under the division below.
    if (pw < 1 || ph < 1) return true;
    // Cover the box, centred.
    const double scale = std::max(r.w / pw, r.h / ph);
    // Moved before scaling, so the offsets are in box pixels. A 400x200 picture in a 100x100 box
    // gets the scale max(0.25, 0.5) = 0.5, is drawn 200x100 and shifted by -50 across; the clip
    // cuts off both overhanging sides.
    cairo_translate(c, (r.w - pw * scale) / 2, (r.h - ph * scale) / 2);
    cairo_scale(c, scale, scale);
    cairo_set_source_surface(c, picture, 0, 0);
    cairo_paint(c);
    return true;
  }

 private:
  std::shared_ptr<BubbleImageStore> images_;
  BubbleImageRequest request_;
  sigc::connection changed_;
};

}  // namespace

// The card's widgets are plain members rather than managed ones, so they live as long as parts_.
// Those the layout leaves out are simply never packed.
struct ChatReplyPreviewPopup::Parts {
  Gtk::Box header{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Image avatar;
  Gtk::Label name;
  std::unique_ptr<ReplyThumb> thumb;
  Gtk::ScrolledWindow textScroll;
  Gtk::Label text;
  Gtk::Box typeRow{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Box typeTile;
  Gtk::Image typeIcon;
  Gtk::Label typeLabel;
  // Id of the running fade callback, zero once the fade has ended.
  guint tick = 0;
  // Frame time of the first tick in microseconds; zero means that no tick has come yet.
  gint64 start = 0;
};

ChatReplyPreviewPopup::ChatReplyPreviewPopup(platform::state::ProviderContainer& container, const Message& message,
                                             std::shared_ptr<BubbleImageStore> images, double screenWidth,
                                             double screenHeight, bool hungarian)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), parts_(std::make_unique<Parts>()) {
  ensureStyles();
  set_name("ChatReplyPreviewPopup");
  auto style = get_style_context();
  style->add_class("chat-reply-preview");
  if (AppTheme::applied().colours().dark) style->add_class("dark");
  const ReplyPopupLayout layout = replyPopupLayout(message, screenWidth, screenHeight);
  set_size_request(static_cast<int>(std::lround(layout.cardWidth)), -1);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  auto& p = *parts_;

  p.avatar.set_from_icon_name("avatar-default-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  // Read once while the card is built, so a name that changes later does not reach an open card.
  // An unknown sender is shown as the word for "message".
  const auto sender = container.read(userByIdProvider(message.senderId));
  p.name.set_text(sender ? sender->displayName : std::string(hungarian ? "üzenet" : "message"));
  p.name.set_ellipsize(Pango::ELLIPSIZE_END);
  p.name.set_xalign(0);
  p.name.get_style_context()->add_class("chat-reply-name");
  goTo_.set_image_from_icon_name("mail-reply-sender-symbolic", Gtk::ICON_SIZE_BUTTON);
  goTo_.set_tooltip_text(hungarian ? "Ugrás az üzenetre" : "Go to message");
  goTo_.get_style_context()->add_class("chat-reply-goto");
  goTo_.set_valign(Gtk::ALIGN_CENTER);
  // The value passed here is what showChatReplyPreview() is waiting for. The lambda captures
  // nothing, so it needs nothing from the popup while the layer closes it.
  goTo_.signal_clicked().connect([] { ModalLayer::closeTop(std::any(true)); });
  p.header.pack_start(p.avatar, Gtk::PACK_SHRINK);
  p.header.pack_start(p.name, Gtk::PACK_EXPAND_WIDGET);
  p.header.pack_end(goTo_, Gtk::PACK_SHRINK);
  pack_start(p.header, Gtk::PACK_SHRINK);

  if (layout.thumbnail) {
    const int w = static_cast<int>(std::lround(layout.thumbWidth)), h = static_cast<int>(std::lround(layout.thumbHeight));
    // The request names twice the box's sides: a 150x100 box asks for 300x200. on_draw() scales
    // whatever size comes back, so the two need not match.
    p.thumb = std::make_unique<ReplyThumb>(std::move(images), BubbleImageRequest{*layout.thumbUrl, w * 2, h * 2, false},
                                           w, h);
    p.thumb->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*p.thumb, Gtk::PACK_SHRINK);
  }
  if (!layout.text.empty()) {
    p.text.set_text(layout.text);
    p.text.set_line_wrap(true);
    p.text.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    p.text.set_xalign(0);
    p.text.set_max_width_chars(36);
    p.text.set_selectable(true);
    p.textScroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    p.textScroll.set_propagate_natural_height(true);
    // Short text takes its natural height and longer text scrolls past this limit. The floor of 24
    // keeps a strip to read when the layout leaves less room than that.
    p.textScroll.set_max_content_height(static_cast<int>(std::max(24.0, layout.textMaxHeight)));
    p.textScroll.set_size_request(static_cast<int>(std::lround(layout.bodyWidth)), -1);
    p.textScroll.add(p.text);
    pack_start(p.textScroll, Gtk::PACK_SHRINK);
  }
  if (layout.typeRow) {
    p.typeIcon.set_from_icon_name(replyPopupTypeIcon(message.type), Gtk::ICON_SIZE_LARGE_TOOLBAR);
    p.typeTile.get_style_context()->add_class("chat-reply-type-tile");
    p.typeTile.pack_start(p.typeIcon, Gtk::PACK_SHRINK);
    p.typeLabel.set_text(replyPopupTypeLabel(message.type, hungarian));
    p.typeLabel.set_xalign(0);
    p.typeRow.pack_start(p.typeTile, Gtk::PACK_SHRINK);
    p.typeRow.pack_start(p.typeLabel, Gtk::PACK_EXPAND_WIDGET);
    pack_start(p.typeRow, Gtk::PACK_SHRINK);
  }
  show_all();
  // Fades in along an ease-out cubic over the transition.
  set_opacity(0);
  p.tick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    auto& parts = *parts_;
    // Counting from the first tick keeps the time before the first frame out of the fade.
    if (!parts.start) parts.start = clock->get_frame_time();
    // Microseconds become milliseconds and then a share of the transition: 120000 past the start
    // is 120 ms, and 120 / 240 gives t = 0.5. The clamp holds a late frame at 1.
    const double t = std::clamp((clock->get_frame_time() - parts.start) / 1000.0 / kTransitionMs, 0.0, 1.0);
    set_opacity(kEaseOutCubic(t));
    if (t < 1) return true;
    // Returning false makes GTK drop the callback, so its id is forgotten here and the destructor
    // does not try to remove it again.
    parts.tick = 0;
    return false;
  });
  gCurrent = this;
}

ChatReplyPreviewPopup::~ChatReplyPreviewPopup() {
  // A card closed in the middle of its fade still has its callback registered, and that callback
  // reads parts_.
  removeTickCallback(*this, parts_->tick);
  if (gCurrent == this) gCurrent = nullptr;
}

std::string ChatReplyPreviewPopup::senderShown() const { return parts_->name.get_text(); }

ChatReplyPreviewPopup* ChatReplyPreviewPopup::current() { return gCurrent; }

platform::Task<bool> showChatReplyPreview(Gtk::Widget* context, platform::state::ProviderContainer& container,
                                          Message message, std::shared_ptr<BubbleImageStore> images, bool hungarian) {
  auto* host = AppOverlayHost::of(context);
  // Stands in when there is no context widget or its window has no real size yet; GTK reports a
  // width of 1 before the first allocation.
  double w = 1280, h = 720;
  if (auto* top = context ? context->get_toplevel() : nullptr; top && top->get_allocated_width() > 1) {
    w = top->get_allocated_width();
    h = top->get_allocated_height();
  }
  auto* popup = Gtk::make_managed<ChatReplyPreviewPopup>(container, message, std::move(images), w, h, hungarian);
  auto open = ModalLayer::open(host, popup, "chat-reply-barrier", true);
  const std::any result = co_await std::move(open);
  // The pointer form of any_cast gives null for an empty or differently typed result instead of
  // throwing, so closing the popup without choosing returns false.
  const bool* go = std::any_cast<bool>(&result);
  co_return go && *go;
}

}  // namespace vantrel
