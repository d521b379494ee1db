/*
 * Draws one attachment as a button tile and fills in its preview later. The constructor sorts the
 * attachment into picture, PDF or other file, and for the first two can spawn a coroutine. That
 * coroutine has a worker open the sealed file into a private copy and read it, then sets picture_
 * and shows_ and queues a redraw. drawTop() works from these two fields alone: the pixbuf if there
 * is one, otherwise an icon chosen by shows_.
 */
#include "application/widgets/journal/journal_attachment_thumb.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>

#include "application/core/chat/file_cards/pdf_first_page.h"
#include "application/core/journal/journal_attachment_files.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which the
  // bytes of an accented UTF-8 name can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Width divided by height, so the tile is taller than it is wide.
constexpr double kAspect = 0.72;

}  // namespace

bool journalAttachmentIsImage(const JournalAttachment& a) {
  // Static, so the pattern is compiled on the first call only.
  static const std::regex names(R"(\.(jpe?g|png|webp|heic|gif)$)", std::regex::icase);
  // rfind from position 0 can only match at the start, which makes it a prefix test. Either test
  // is enough: IMG_1.JPG with no type at all counts as a picture.
  return a.mimeType.rfind("image/", 0) == 0 || std::regex_search(a.fileName, names);
}

bool journalAttachmentIsPdf(const JournalAttachment& a) {
  const std::string name = lower(a.fileName);
  return a.mimeType.find("pdf") != std::string::npos || (name.size() >= 4 && name.ends_with(".pdf"));
}

JournalAttachmentThumb::JournalAttachmentThumb(JournalAttachment attachment, std::function<void()> onTap)
    : attachment_(std::move(attachment)) {
  installStyleSheetOnce(R"css(
    .journal-attachment { border-radius: 12px; padding: 0; background-color: #F4F2FA; border: none; }
    .journal-attachment-name { font-size: 11px; font-weight: 600; }
  )css");
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("journal-attachment");
  name_.set_text(attachment_.fileName);
  name_.set_lines(2);
  name_.set_line_wrap(true);
  name_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps a long file name from widening the tile: the label asks for about one character's width,
  // then wraps within what it is given, to two lines with an ellipsis.
  name_.set_max_width_chars(1);
  name_.get_style_context()->add_class("journal-attachment-name");
  name_.set_margin_start(6);
  name_.set_margin_end(6);
  name_.set_margin_bottom(6);
  top_.signal_draw().connect(sigc::mem_fun(*this, &JournalAttachmentThumb::drawTop));
  box_.pack_start(top_, Gtk::PACK_EXPAND_WIDGET);
  box_.pack_start(name_, Gtk::PACK_SHRINK);
  add(box_);
  signal_clicked().connect(std::move(onTap));

  // The picture test comes first and wins when both match: a file named scan.png with a PDF type
  // is loaded as a picture. A picture whose local file is not present starts no task and keeps the
  // plain file icon.
  if (journalAttachmentIsImage(attachment_)) {
    if (JournalAttachmentFiles::present(attachment_.localPath)) {
      shows_ = Shows::loading;
      tasks_.spawn(loadPictureThumb());
    }
  } else if (journalAttachmentIsPdf(attachment_)) {
    shows_ = Shows::loading;
    tasks_.spawn(loadPdfThumb());
  }
}

void JournalAttachmentThumb::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // The height follows from the width and is cut to whole pixels: a width of 100 gives 100 / 0.72
  // = 138.
  minimum = natural = static_cast<int>(width / kAspect);
}

// The worker captures a copy of the path and does not touch the widget; the members are written
// only after the await.
platform::Task<void> JournalAttachmentThumb::loadPictureThumb() {
  // The file is sealed at rest: opened into a private copy, decoded, and the copy removed.
  auto decode = platform::runInWorker([localPath = attachment_.localPath]() -> Glib::RefPtr<Gdk::Pixbuf> {
    Glib::RefPtr<Gdk::Pixbuf> picture;
    try {
      const std::filesystem::path copy = E2ePrivateFiles::newPath("vnx_journal_thumb_", ".bin");
      // The inner try takes a decoding error here, so that control still reaches the removal of
      // the private copy below.
      try {
        if (JournalAttachmentFiles::openInto(localPath, copy)) picture = platform::image::pictureFromFile(copy.string(), 240, -1);
      } catch (const Glib::Error&) {
      }
      std::error_code ec;
      std::filesystem::remove(copy, ec);
    } catch (const std::exception&) {
    }
    return picture;
  });
  picture_ = co_await platform::guarded(life_, std::move(decode));
  // A null picture stands for a file that could not be opened as well as for one that could not be
  // decoded.
  shows_ = picture_ ? Shows::picture : Shows::brokenPicture;
  top_.queue_draw();
}

platform::Task<void> JournalAttachmentThumb::loadPdfThumb() {
  // Rendered from a private copy of the file sealed at rest, removed right after.
  auto render = platform::runInWorker([localPath = attachment_.localPath]() -> std::optional<std::string> {
    try {
      const std::filesystem::path copy = E2ePrivateFiles::newPath("vnx_journal_thumb_", ".pdf");
      std::optional<std::string> png;
      if (JournalAttachmentFiles::openInto(localPath, copy)) png = renderPdfFirstPagePng(copy.string(), 240, 320);
      // The error_code form of remove does not throw, so failing to delete the copy does not cost
      // the page already rendered.
      std::error_code ec;
      std::filesystem::remove(copy, ec);
      return png;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  });
  std::optional<std::string> png = co_await platform::guarded(life_, std::move(render));
  // The worker hands back PNG bytes, which become a pixbuf only here. No bytes, or bytes that fail
  // to decode, leave picture_ empty, and the tile falls back to the document icon.
  if (png && !png->empty()) {
    try {
      picture_ = platform::image::pictureFromBytes(png->data(), png->size());
    } catch (const Glib::Error&) {
      picture_.reset();
    }
  }
  shows_ = picture_ ? Shows::pdfPage : Shows::pdfIcon;
  top_.queue_draw();
}

bool JournalAttachmentThumb::drawTop(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = top_.get_allocated_width(), h = top_.get_allocated_height();
  if (picture_) {
    // Covers the area, cropped to it.
    const double s = std::max(w / picture_->get_width(), h / picture_->get_height());
    // The clip and scale end at the restore, so the badge below is placed in plain widget
    // coordinates.
    cr->save();
    cr->rectangle(0, 0, w, h);
    cr->clip();
    // The larger of the two scales leaves no gap, and the overflow is split evenly. A 240 × 160
    // picture in a 100 × 120 area gets 0.75, becomes 180 × 120 and starts at x = -40, losing 40 at
    // each side.
    cr->translate((w - picture_->get_width() * s) / 2, (h - picture_->get_height() * s) / 2);
    cr->scale(s, s);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    cr->restore();
    if (shows_ == Shows::pdfPage) {
      // The "PDF" badge, 6 from the right and bottom.
      auto layout = top_.create_pango_layout("PDF");
      Pango::FontDescription font("Sans Bold 9");
      layout->set_font_description(font);
      int tw = 0, th = 0;
      layout->get_pixel_size(tw, th);
      // The box is the text plus 5 at the sides and 2 above and below. Text of 24 × 14 in a 100 ×
      // 120 area gives a box of 34 × 18 at (60, 96).
      const double bw = tw + 10, bh = th + 4, x = w - 6 - bw, y = h - 6 - bh;
      cr->set_source_rgba(0, 0, 0, 0.55);
      cr->rectangle(x, y, bw, bh);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->move_to(x + 5, y + 2);
      layout->show_in_cairo_context(cr);
    }
    return true;
  }
  // Reached only without a pixbuf, so the last branch is the plain file icon.
  const char* icon = shows_ == Shows::pdfIcon        ? "x-office-document-symbolic"
                     : shows_ == Shows::brokenPicture ? "image-missing-symbolic"
                     : shows_ == Shows::loading       ? "content-loading-symbolic"
                                                      : "text-x-generic-symbolic";
  try {
    // The forced size makes the centring by 36 hold whatever sizes the theme has. A missing icon
    // throws, and the area then stays empty.
    auto pix = Gtk::IconTheme::get_default()->load_icon(icon, 36, Gtk::ICON_LOOKUP_FORCE_SIZE);
    cr->set_source_rgba(0, 0, 0, 0.7);
    Gdk::Cairo::set_source_pixbuf(cr, pix, (w - 36) / 2, (h - 36) / 2);
    cr->paint_with_alpha(0.7);
  } catch (const Glib::Error&) {
  }
  return true;
}

}  // namespace vantrel
