#include "application/widgets/composer/composer_sheets.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <utility>

#include "application/core/chat/composer/composer_slash_command.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/pets/live_location_service.h"
#include "application/l10n/app_localizations.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

Gtk::Label* boldTitle(const std::string& text) {
  auto* title = Gtk::make_managed<Gtk::Label>();
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  title->set_markup(std::string("<b>") + escaped + "</b>");
  g_free(escaped);
  return title;
}

Gtk::Widget* pickerSurface(Gtk::Box& body) {
  body.show_all();
  return Gtk::make_managed<AppBottomSheetSurface>(body, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
}

}  // namespace

Gtk::Widget* buildComposerSlashHelpSheet() {
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* title = boldTitle("Chat commands");
  title->set_halign(Gtk::ALIGN_START);
  auto* sub = Gtk::make_managed<Gtk::Label>("Type a command alone and send");
  sub->set_halign(Gtk::ALIGN_START);
  body->pack_start(*title, Gtk::PACK_SHRINK);
  body->pack_start(*sub, Gtk::PACK_SHRINK);
  for (const auto& c : kComposerSlashCommands) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(c.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* label = Gtk::make_managed<Gtk::Label>();
    gchar* escaped = g_markup_escape_text(c.label, -1);
    label->set_markup(std::string(kAppMonospaceMarkupOpen) + "<b>" + escaped + "</b>" + kAppMonospaceMarkupClose);
    g_free(escaped);
    label->set_halign(Gtk::ALIGN_START);
    auto* desc = Gtk::make_managed<Gtk::Label>(c.description);
    desc->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
    texts->pack_start(*desc, Gtk::PACK_SHRINK);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*row, Gtk::PACK_SHRINK);
  }
  auto* cancel = Gtk::make_managed<AppBottomSheetCancelButton>(pick("Cancel", "Mégse"));
  body->pack_start(*cancel, Gtk::PACK_SHRINK);
  return pickerSurface(*body);
}

Gtk::Widget* buildLiveLocationDurationSheet() {
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  header->pack_start(*icon, Gtk::PACK_SHRINK);
  header->pack_start(*boldTitle(pick("Share live location", "Élő helyzet megosztása")), Gtk::PACK_SHRINK);
  body->pack_start(*header, Gtk::PACK_SHRINK);
  for (std::size_t i = 0; i < kLiveLocationDurations.size(); ++i) {
    const auto& d = kLiveLocationDurations[i];
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* timer = Gtk::make_managed<Gtk::Image>();
    timer->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_BUTTON);
    auto* label = Gtk::make_managed<Gtk::Label>(pick(d.labelEn, d.labelHu));
    line->pack_start(*timer, Gtk::PACK_SHRINK);
    line->pack_start(*label, Gtk::PACK_SHRINK);
    row->add(*line);
    row->signal_clicked().connect([i] { closeAppBottomSheet(std::any(i)); });
    body->pack_start(*row, Gtk::PACK_SHRINK);
  }
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 8);
  body->pack_start(*gap, Gtk::PACK_SHRINK);
  return pickerSurface(*body);
}

Gtk::Widget* buildContactShareSheet(std::vector<AppUser> people) {
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = boldTitle("Share a contact");
  title->set_halign(Gtk::ALIGN_START);
  body->pack_start(*title, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  scroll->set_max_content_height(360);
  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  for (auto& person : people) {
    auto* row = Gtk::make_managed<Gtk::Button>(person.displayName);
    row->set_relief(Gtk::RELIEF_NONE);
    row->set_image_from_icon_name("avatar-default-symbolic");
    row->set_always_show_image(true);
    // A list row: picture and name from the start edge, not centred in the sheet.
    if (auto* content = row->get_child()) content->set_halign(Gtk::ALIGN_START);
    row->signal_clicked().connect([p = std::move(person)] { closeAppBottomSheet(std::any(p)); });
    rows->pack_start(*row, Gtk::PACK_SHRINK);
  }
  scroll->add(*rows);
  body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  auto* cancel = Gtk::make_managed<AppBottomSheetCancelButton>(pick("Cancel", "Mégse"));
  body->pack_start(*cancel, Gtk::PACK_SHRINK);
  return pickerSurface(*body);
}

ContactCard sharedContactCard(const AppUser& person) {
  const auto name = composer_text::trimmed(person.displayName);
  return ContactCard{name.empty() ? "Contact" : person.displayName, {}, {}};
}

std::string contactCardPreview(const ContactCard& card) {
  std::string text = card.displayName;
  for (const auto& line : card.phones) text += "\n" + line;
  for (const auto& line : card.emails) text += "\n" + line;
  return text;
}

platform::Task<std::any> showComposerPickerSheet(Gtk::Widget* context, std::function<Gtk::Widget*()> build) {
  // The sheet's coroutine keeps a reference to the builder: it lives in this frame.
  auto sheet = showAppBottomSheet(context, build, AppBottomSheetStyle::picker);
  co_return co_await std::move(sheet);
}

platform::Task<std::vector<std::string>> chooseFilesWithGtk(Gtk::Window* parent, std::string title, bool mediaOnly,
                                                           bool imagesOnly, bool multiple) {
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, pick("Open", "Megnyitás"),
                                                pick("Cancel", "Mégse"));
  if (parent) chooser->set_transient_for(*parent);
  chooser->set_select_multiple(multiple);
  if (mediaOnly || imagesOnly) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(imagesOnly ? pick("Images", "Képek") : pick("Photos and videos", "Fotók és videók"));
    filter->add_mime_type("image/*");
    if (!imagesOnly) filter->add_mime_type("video/*");
    // Files whose type the desktop does not know still count by their extension.
    for (const char* ext : {"jpg", "jpeg", "png", "webp", "gif", "heic"}) filter->add_pattern(std::string("*.") + ext);
    if (!imagesOnly)
      for (const char* ext : {"mp4", "mov", "webm", "mkv"}) filter->add_pattern(std::string("*.") + ext);
    chooser->add_filter(filter);
  }
  auto done = std::make_shared<platform::Completer<std::vector<std::string>>>();
  auto task = done->task();
  auto* raw = chooser.get();  // the frame keeps the chooser
  chooser->signal_response().connect([raw, done](int response) {
    std::vector<std::string> out;
    if (response == Gtk::RESPONSE_ACCEPT)
      for (const auto& f : raw->get_filenames()) out.push_back(f);
    done->complete(std::move(out));
  });
  chooser->show();
  co_return co_await std::move(task);
}

}  // namespace vantrel
