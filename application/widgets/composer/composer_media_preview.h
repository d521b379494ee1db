#pragma once
// The least media preview: the picture (or the file name of a video), a caption and Send or
// Cancel. The camera and editing screens take its place once they exist.
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>

#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class ComposerMediaPreviewDialog : public Gtk::Dialog {
 public:
  ComposerMediaPreviewDialog(Gtk::Window* parent, const std::string& path, const std::string& fileName, bool video);
  ~ComposerMediaPreviewDialog() override;
  Gtk::Entry& caption() { return caption_; }
  void send() { response(Gtk::RESPONSE_ACCEPT); }
  void cancel() { response(Gtk::RESPONSE_CANCEL); }
  // The dialog showing now (tests drive it).
  static ComposerMediaPreviewDialog* current();

 private:
  Gtk::Entry caption_;
};

// Shows the dialog and gives the caption when the user sends.
platform::Task<std::optional<std::string>> showComposerMediaPreview(Gtk::Widget* context, std::string path,
                                                                    std::string fileName, bool video);

}  // namespace vantrel
