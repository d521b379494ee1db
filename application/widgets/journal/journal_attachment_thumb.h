#pragma once
// The tile of one journal attachment: the picture itself, the first page of a PDF with a "PDF"
// badge, or an icon, above the file name; and the test that tells pictures and PDFs apart. The
// file is sealed at rest, so pictures and pages load off the main thread ("loading" meanwhile).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "application/models/journal/journal_models.h"
#include "platform/async/guarded.h"

namespace vantrel {

// An "image/" type, or a name ending in .jpg, .jpeg, .png, .webp, .heic or .gif (any case).
bool journalAttachmentIsImage(const JournalAttachment& a);
// A type containing "pdf", or a name ending in .pdf (any case).
bool journalAttachmentIsPdf(const JournalAttachment& a);

class JournalAttachmentThumb : public Gtk::Button {
 public:
  enum class Shows { picture, pdfPage, loading, pdfIcon, fileIcon, brokenPicture };
  JournalAttachmentThumb(JournalAttachment attachment, std::function<void()> onTap);
  const JournalAttachment& attachment() const { return attachment_; }
  Shows shows() const { return shows_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  platform::Task<void> loadPictureThumb();
  platform::Task<void> loadPdfThumb();
  bool drawTop(const Cairo::RefPtr<Cairo::Context>& cr);

  JournalAttachment attachment_;
  Shows shows_ = Shows::fileIcon;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::DrawingArea top_;
  Gtk::Label name_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
