#pragma once
// The in-app viewers of file attachments: a PDF's pages one under another, rendered on a worker
// one after another, and a text file's start through the bounded reader the hold-to-peek uses
// (binary content refused). Both read the sender's own copy or the authenticated media cache's
// file (decrypted for end-to-end media); a peer's URL is never taken as a local path.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <filesystem>
#include <functional>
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

 protected:
  // Fills the body from the file (on the main loop; heavy work in workers).
  virtual platform::Task<void> display(std::string path) = 0;
  // What the body says when the file cannot be had.
  virtual std::string failureText() const;
  void start();
  void showContent(Gtk::Widget& content);
  void fail(const std::string& text);
  std::filesystem::path shownFile_;  // deleted with the viewer when it is a decrypted view
  platform::Lifetime life_;
  MediaInfo media_;

 private:
  platform::Task<void> run();
  std::optional<std::string> localPath_;
  std::string messageId_;
  std::function<void()> onClose_;
  bool loading_ = true;
  std::optional<std::string> error_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button close_;
  Gtk::Label title_;
  Gtk::Spinner spinner_;
  Gtk::Label errorLabel_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
};

class PdfViewerScreen : public DocumentViewerScreen {
 public:
  static constexpr std::string_view kPageType = "PdfViewerScreen";
  static constexpr int kPageWidth = 900;
  static constexpr int kMaxPages = 500;
  PdfViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                  std::function<void()> onClose);
  int pageCount() const { return pageCount_; }
  int pagesShown() const { return pagesShown_; }

 protected:
  platform::Task<void> display(std::string path) override;

 private:
  Gtk::ScrolledWindow scroll_;
  Gtk::Box pages_{Gtk::ORIENTATION_VERTICAL, 12};
  int pageCount_ = 0;
  int pagesShown_ = 0;
};

class TextFileViewerScreen : public DocumentViewerScreen {
 public:
  static constexpr std::string_view kPageType = "TextFileViewerScreen";
  static constexpr std::size_t kMaxBytes = kSafeTextMaxBytes;
  TextFileViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                       std::function<void()> onClose);
  ~TextFileViewerScreen() override;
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
  platform::Task<void> openElsewhere();
  std::optional<SafeTextLoadResult> result_;
  std::string shownPath_;
  std::filesystem::path handedCopy_;  // the copy another application got; deleted with the viewer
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
