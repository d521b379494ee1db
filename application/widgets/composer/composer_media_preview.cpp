#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/composer/composer_media_preview.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <memory>

#include "application/l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {
ComposerMediaPreviewDialog* g_current = nullptr;
}

ComposerMediaPreviewDialog::ComposerMediaPreviewDialog(Gtk::Window* parent, const std::string& path,
                                                       const std::string& fileName, bool video)
    : Gtk::Dialog(fileName, true) {
  if (parent) set_transient_for(*parent);
  set_default_size(420, -1);
  const auto& t = AppLocalizations::of();
  auto* area = get_content_area();
  area->set_spacing(8);
  Gtk::Widget* shown = nullptr;
  if (!video) {
    try {
      auto pixbuf = platform::image::pictureFromFile(path, 380, 320);
      shown = Gtk::make_managed<Gtk::Image>(pixbuf);
    } catch (const Glib::Error&) {
      shown = nullptr;  // an unreadable picture shows its name
    }
  }
  if (!shown) shown = Gtk::make_managed<Gtk::Label>(fileName);
  area->pack_start(*shown, Gtk::PACK_EXPAND_WIDGET);
  caption_.set_placeholder_text(t.pick("Add a caption", "Képaláírás"));
  area->pack_start(caption_, Gtk::PACK_SHRINK);
  add_button(t.pick("Cancel", "Mégse"), Gtk::RESPONSE_CANCEL);
  add_button(t.pick("Send", "Küldés"), Gtk::RESPONSE_ACCEPT);
  set_default_response(Gtk::RESPONSE_ACCEPT);
  caption_.set_activates_default(true);
  prepareEditableField(caption_);
  show_all();
  g_current = this;
}

ComposerMediaPreviewDialog::~ComposerMediaPreviewDialog() {
  if (g_current == this) g_current = nullptr;
}

ComposerMediaPreviewDialog* ComposerMediaPreviewDialog::current() { return g_current; }

platform::Task<std::optional<std::string>> showComposerMediaPreview(Gtk::Widget* context, std::string path,
                                                                    std::string fileName, bool video) {
  auto* top = context ? dynamic_cast<Gtk::Window*>(context->get_toplevel()) : nullptr;
  auto dialog = std::make_shared<ComposerMediaPreviewDialog>(top, path, fileName, video);
  auto done = std::make_shared<platform::Completer<std::optional<std::string>>>();
  auto task = done->task();
  // The frame keeps the dialog; it resumes on a later turn, after this signal has returned.
  auto* d = dialog.get();
  dialog->signal_response().connect([d, done](int response) {
    std::optional<std::string> caption;
    if (response == Gtk::RESPONSE_ACCEPT) caption = d->caption().get_text();
    d->hide();
    done->complete(std::move(caption));
  });
  dialog->present();
  auto result = co_await std::move(task);
  co_return result;
}

}  // namespace vantrel
