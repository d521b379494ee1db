/*
 * Shows a card with the start of a text file over a full-size dimmed layer. The constructor builds
 * the whole card with a spinner in place and the text area hidden; the first mapping then queues
 * load(), which awaits the file, reads its start on a worker and ends in one call of show(). That
 * call swaps the spinner for either the text or a note, and sets the state that bodyText() looks
 * at.
 */
#include "application/widgets/file_cards/text_file_peek.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/core/media/safe_text_file.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_loader.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .text-file-peek-scrim { background-color: rgba(0,0,0,0.55); }
    .text-file-peek-card { background-color: #2C2C2E; border-radius: 16px; padding: 14px 16px 16px 16px;
                           box-shadow: 0 10px 24px rgba(0,0,0,0.35); }
    .text-file-peek-card .text-file-peek-icon { color: rgba(255,255,255,0.70); }
    .text-file-peek-card .text-file-peek-title { color: #FFFFFF; font-size: 15px; font-weight: 700; }
    .text-file-peek-card .text-file-peek-note { color: rgba(255,255,255,0.70); }
    .text-file-peek-card .text-file-peek-text { color: rgba(255,255,255,0.90); font-size: 13px; }
    .text-file-peek-card scrolledwindow, .text-file-peek-card viewport { background-color: transparent; }
  )css");
}

// The line height is absolute and in Pango units: size 13 at 1.4 gives 18.2, times 1024, rounded
// to 18637. The list takes over both inserted attributes and the label holds its own reference, so
// the final unref drops just the one made here.
void setLineHeight(Gtk::Label& label, double size, double lineHeight) {
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_line_height_new_absolute(static_cast<int>(std::lround(size * lineHeight * PANGO_SCALE))));
  pango_attr_list_insert(attrs, pango_attr_family_new(kAppMonospaceFont));
  gtk_label_set_attributes(label.gobj(), attrs);
  pango_attr_list_unref(attrs);
}

}  // namespace

TextFilePeek::TextFilePeek(MediaInfo media, std::function<platform::Task<std::optional<std::string>>()> file,
                           int screenWidth, int screenHeight)
    : media_(std::move(media)), file_(std::move(file)) {
  ensureStyles();
  set_name("text-file-peek");
  get_style_context()->add_class("text-file-peek-scrim");
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  // The layer takes the pointer, so nothing underneath reacts while the finger is held.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);

  card_.get_style_context()->add_class("text-file-peek-card");
  card_.set_halign(Gtk::ALIGN_CENTER);
  card_.set_valign(Gtk::ALIGN_CENTER);
  // Both caps are cut to whole pixels and kept at 120 or more: a 360 x 670 screen gives 309 wide
  // and 368 high, which leaves 368 - 24 - 12 - 30 = 302 for the text.
  const int maxW = std::max(120, static_cast<int>(screenWidth * 0.86));
  const int maxH = std::max(120, static_cast<int>(screenHeight * 0.55));
  card_.set_size_request(maxW, -1);

  icon_.set_from_icon_name("text-x-generic-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(20);
  icon_.get_style_context()->add_class("text-file-peek-icon");
  const std::string name = media_.name.value_or("");
  title_.set_text(name.empty() ? "File" : name);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("text-file-peek-title");
  header_.pack_start(icon_, Gtk::PACK_SHRINK);
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  card_.pack_start(header_, Gtk::PACK_SHRINK);

  loader_ = Gtk::make_managed<AppLoader>(36, std::string("#FFFFFF"));
  loader_->set_halign(Gtk::ALIGN_CENTER);
  loader_->set_margin_top(28);
  loader_->set_margin_bottom(28);
  card_.pack_start(*loader_, Gtk::PACK_SHRINK);

  body_.set_xalign(0);
  body_.set_yalign(0);
  body_.set_line_wrap(true);
  body_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  body_.set_selectable(false);
  // No sideways scrolling, so long lines have to wrap, inside a word if need be. With the natural
  // height passed on, a short file gives a low card, and scrolling starts at the maximum set
  // below.
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_propagate_natural_height(true);
  // The header (about 24 px), the gap and the card's padding stay inside the height cap.
  scroll_.set_max_content_height(std::max(40, maxH - 24 - 12 - 30));
  scroll_.add(body_);
  // Keeps the empty text area out of the show_all() at the end of the constructor; show() lifts
  // this once there is something to display.
  scroll_.set_no_show_all(true);
  card_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  add(card_);
  show_all();
}

// tasks_ is declared last in the class, so it is destroyed before the widgets that load() writes
// to.
TextFilePeek::~TextFilePeek() = default;

// Loading begins after the first frame, so the card shows at once even when the file is at hand.
void TextFilePeek::on_map() {
  Gtk::EventBox::on_map();
  // A widget can be mapped again after being hidden; the file is still asked for once.
  if (started_) return;
  started_ = true;
  add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    tasks_.spawn(load());
    return false;
  });
}

platform::Task<void> TextFilePeek::load() {
  std::optional<std::string> path;
  // An exception from the fetch leaves `path` empty, so it ends in the same failure note as a file
  // that cannot be had.
  try {
    if (file_) {
      auto fetching = file_();
      path = co_await std::move(fetching);
    }
  } catch (const std::exception& e) {
    g_debug("TextFilePeek: %s", e.what());
  }
  if (!path) {
    show(State::failed, "Could not load preview", false);
    co_return;
  }
  auto reading = platform::runInWorker([p = *path] { return readSafeTextPreview(p, kPeekBytes); });
  const SafeTextLoadResult result = co_await std::move(reading);
  // An error is looked at before the binary flag. An empty file counts as text but gets its
  // placeholder in the note style, not in monospace.
  if (result.error)
    show(State::failed, "Could not load preview", false);
  else if (result.binary)
    show(State::binary, "This doesn\u2019t look like text", false);
  else
    show(State::text, result.text.empty() ? "(empty file)" : result.text, !result.text.empty());
}

void TextFilePeek::show(State state, const std::string& text, bool monospace) {
  state_ = state;
  loader_->hide();
  body_.set_text(text);
  // Both classes go first, so the body carries exactly one of them afterwards.
  auto style = body_.get_style_context();
  style->remove_class("text-file-peek-note");
  style->remove_class("text-file-peek-text");
  if (monospace) {
    style->add_class("text-file-peek-text");
    setLineHeight(body_, 13, 1.4);
  } else {
    style->add_class("text-file-peek-note");
    // Clears the monospace family and line height, so that a note uses the style sheet's font.
    gtk_label_set_attributes(body_.gobj(), nullptr);
  }
  scroll_.set_no_show_all(false);
  scroll_.show_all();
}

std::string TextFilePeek::bodyText() const { return state_ == State::loading ? std::string() : std::string(body_.get_text()); }

}  // namespace vantrel
