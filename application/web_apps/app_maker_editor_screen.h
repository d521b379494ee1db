#pragma once
// Makes a web app or edits one: its name, HTTPS address and icon (a shade with a pictogram or one
// to four letters, or a picture from the gallery instead), with a live preview. Nothing is stored
// until Save; the page closes itself after a save or a delete.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "application/core/shell/app_page.h"
#include "application/models/web_apps/web_app_records.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class WebAppIcon;
class SettingsNavTile;

class AppMakerEditorScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "AppMakerEditorScreen";
  // The page's argument is the edited entry's JSON, or empty for a new web app.
  explicit AppMakerEditorScreen(const AppPage& page);

  using ImagePicker = std::function<platform::Task<std::optional<std::string>>(Gtk::Widget*)>;
  // Picks the photo and gives the cropped file (tests replace the dialogs).
  static void setImagePickerForTesting(ImagePicker picker);

  Gtk::Entry& nameField() { return name_; }
  Gtk::Entry& urlField() { return url_; }
  Gtk::Entry& lettersField() { return letters_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button* deleteButton() { return delete_; }
  Gtk::Button& shadeButton(const std::string& id);
  Gtk::Button& pictogramButton(const std::string& id);
  const WebAppIcon& preview() const { return *preview_; }
  // The preview's entry as it would be saved now.
  WebAppEntry previewEntry() const;
  std::optional<std::string> markedPictogram() const;
  const std::string& shade() const { return shade_; }
  bool busy() const { return busy_; }

  platform::Task<void> saveNow();
  platform::Task<void> deleteNow();
  platform::Task<void> pickPicture();

 private:
  bool usingLetters() const;
  void clearPicture();
  void refresh();
  void setBusy(bool busy);

  std::optional<WebAppEntry> editing_;
  std::string iconId_ = "globe";
  std::string shade_;
  std::optional<std::string> galleryIconUrl_;
  std::optional<std::string> localPicture_;
  bool busy_ = false;
  bool filling_ = false;

  Gtk::Stack previewStack_;
  WebAppIcon* preview_ = nullptr;
  Gtk::DrawingArea localPreview_;
  Glib::RefPtr<Gdk::Pixbuf> localPixbuf_;
  Gtk::Entry name_, url_, letters_;
  std::vector<std::pair<std::string, Gtk::Button*>> shades_, pictograms_;
  SettingsNavTile* gallery_ = nullptr;
  Gtk::Button save_;
  Gtk::Spinner saveSpinner_;
  Gtk::Widget* saveGlyph_ = nullptr;
  Gtk::Button* delete_ = nullptr;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
