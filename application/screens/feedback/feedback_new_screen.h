#pragma once
// "New ticket": a kind, a description and at most one image or video. The attachment is
// uploaded first, then the ticket is created through the shared tickets notifier; the page
// closes with true once it is. A failure keeps the form as it was.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class DesktopBack;
class FeedbackKindPicker;

// Whether a path names a picture the form previews (.jpg, .jpeg, .png, .webp, .gif in any case).
bool feedbackPathIsImage(const std::string& path);

class FeedbackNewScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "FeedbackNewScreen";
  FeedbackNewScreen();
  ~FeedbackNewScreen() override;

  Gtk::TextView& textView() { return text_; }
  Gtk::Button& submitButton() { return submit_; }
  Gtk::Button& removeButton() { return remove_; }
  FeedbackKindPicker& kindPicker() { return *picker_; }
  const std::string& kind() const { return kind_; }
  bool previewShown() const { return preview_.get_visible(); }
  // What a picker chose (the file's path and its name).
  void chooseAttachment(std::string path, std::string name);
  const std::optional<std::string>& attachmentName() const { return name_; }

 private:
  void sync();
  platform::Task<void> pick();
  platform::Task<void> submit();

  bool hu_ = false;
  std::string kind_ = "bug";
  std::optional<std::string> path_, name_;
  bool submitting_ = false, uploading_ = false;
  FeedbackKindPicker* picker_ = nullptr;
  Gtk::TextView text_;
  Gtk::Button attach_, remove_, submit_;
  Gtk::Label attachSubtitle_;
  Gtk::Box attachedRow_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Image preview_;
  Gtk::Box uploadingRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Stack submitFace_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
