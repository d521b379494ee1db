#pragma once
// The in-app viewers of file attachments: a PDF's pages one under another (fitted to the width,
// zoomed up to 3x, rendered near the view on a worker) with the page counter, and a text file's
// start through the bounded reader the hold-to-peek uses (binary content refused). Both read the
// sender's own copy or the authenticated media cache's file (decrypted for end-to-end media); a
// peer's URL is never taken as a local path. Their bars save the file and open it with another
// application in every state (each fetches the file again).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "application/core/media/safe_text_file.h"
#include "application/models/chat/media_info.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// The file of an attachment: `localPath` when it is a file, the sent-media registry's copy, else
// the media cache's.
platform::Task<std::string> mediaAttachmentFile(MediaInfo media, std::optional<std::string> localPath,
                                                std::string messageId);

class DocumentViewerScreen : public Gtk::Box {
 public:
  DocumentViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                       std::function<void()> onClose);
  ~DocumentViewerScreen() override;
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return error_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& saveButton() { return save_; }
  // The bar's Save becomes a Share button that runs `share` with this viewer (the caller's own files).
  void offerShareInsteadOfSave(const std::string& label, std::function<void(Gtk::Widget*)> share);
  Gtk::Button& openElsewhereBarButton() { return openBar_; }
  std::string title() const { return title_.get_text(); }
  // The line under the title (the PDF's "3 / 12"; empty while none).
  std::string subtitle() const { return subtitle_.get_visible() ? std::string(subtitle_.get_text()) : ""; }

 protected:
  // Fills the body from the file (on the main loop; heavy work in workers).
  virtual platform::Task<void> display(std::string path) = 0;
  // What the body says when the file cannot be had.
  virtual std::string failureText() const;
  void start();
  void showContent(Gtk::Widget& content);
  void fail(const std::string& text);
  void setTitle(const std::string& text);
  void setSubtitle(const std::string& text);
  // A private copy named after the attachment goes to the other application, with "Opening..."
  // while the file is fetched; it is deleted when this viewer closes.
  platform::Task<void> openElsewhere();
  std::filesystem::path shownFile_;  // deleted with the viewer when it is a decrypted view
  platform::Lifetime life_;
  MediaInfo media_;

 private:
  platform::Task<void> run();
  std::optional<std::string> localPath_;
  std::string messageId_;
  std::function<void()> onClose_;
  std::function<void(Gtk::Widget*)> share_;
  bool loading_ = true;
  std::optional<std::string> error_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button close_, save_, openBar_;
  Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label title_, subtitle_;
  std::filesystem::path handedCopy_;  // the copy another application got; deleted with the viewer
  Gtk::Spinner spinner_;
  Gtk::Label errorLabel_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
};

class PdfPagesView;

class PdfViewerScreen : public DocumentViewerScreen {
 public:
  static constexpr std::string_view kPageType = "PdfViewerScreen";
  PdfViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                  std::function<void()> onClose);
  ~PdfViewerScreen() override;
  int pageCount() const;
  PdfPagesView& pages() { return *pages_; }

 protected:
  platform::Task<void> display(std::string path) override;
  std::string failureText() const override;

 private:
  std::unique_ptr<PdfPagesView> pages_;
};

class TextFileViewerScreen : public DocumentViewerScreen {
 public:
  static constexpr std::string_view kPageType = "TextFileViewerScreen";
  static constexpr std::size_t kMaxBytes = kSafeTextMaxBytes;
  TextFileViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                       std::function<void()> onClose);
  std::string text() const;
  // The reader's result once loaded.
  const std::optional<SafeTextLoadResult>& result() const { return result_; }
  // The amber line over a cut file's text (none while hidden).
  std::optional<std::string> banner() const;
  bool monospace() const { return view_.get_monospace(); }
  // The refusal body's "Open with another app" (null unless the file was refused as binary).
  Gtk::Button* openElsewhereButton() { return refuse_ ? &openElsewhere_ : nullptr; }

 protected:
  platform::Task<void> display(std::string path) override;
  std::string failureText() const override;

 private:
  std::optional<SafeTextLoadResult> result_;
  bool refuse_ = false;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label banner_;
  Gtk::ScrolledWindow scroll_;
  Gtk::TextView view_;
  Gtk::Box refuseBody_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Button openElsewhere_;
};

// Whether a text attachment's name asks for a fixed-width font (.json, .xml, .yaml, .yml, .csv,
// .log, .md in any case).
bool textFileUsesMonospace(const std::optional<std::string>& name);

}  // namespace vantrel
