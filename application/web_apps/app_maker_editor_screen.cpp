/*
 * Builds the form that creates or edits a web app entry and carries out its save and delete. The
 * constructor fills the fields from the JSON in the page argument and wires the widgets; their
 * handlers change the icon state and call refresh(), which rebuilds the preview entry and redraws
 * the cells. The icon has one order of precedence throughout: a picture, then typed letters, then
 * the built-in pictogram. Picking, saving and deleting run as coroutines spawned on tasks_, and
 * busy_ keeps them from starting while a save or delete is under way.
 */
#include "application/web_apps/app_maker_editor_screen.h"

#include <gdkmm/general.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "application/l10n/web_app_texts.h"
#include "application/models/web_apps/web_app_icon_tables.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/web_apps/web_app_icon_view.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

using T = WebAppText;
std::string tx(T t) { return webAppText(t); }

// A function-local static shared by all editors in the process. It is returned by reference so the
// setter can assign to it; while it is empty, pickPicture() takes the normal picker route.
AppMakerEditorScreen::ImagePicker& pickerOverride() {
  static AppMakerEditorScreen::ImagePicker p;
  return p;
}

platform::Task<std::optional<std::string>> desktopImagePicker(Gtk::Widget* context) {
  // The chooser stays in the coroutine frame because GTK does not keep a native file chooser alive
  // by itself; its reference has to outlast the wait below.
  auto chooser = Gtk::FileChooserNative::create(tx(T::choosePicture), Gtk::FILE_CHOOSER_ACTION_OPEN);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(tx(T::imageFiles));
  filter->add_pixbuf_formats();
  chooser->add_filter(filter);
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

// The gallery picture, then the crop editor over it: the cropped file, or none.
platform::Task<std::optional<std::string>> pickAndCrop(Gtk::Widget* context) {
  auto picking = isUbuntuTouchSession() ? pickUbuntuTouchImagePath(tx(T::choosePicture), tx(T::choosePicture))
                                        : desktopImagePicker(context);
  const auto picked = co_await std::move(picking);
  // A cancelled pick ends here, so the crop editor opens only with a real path.
  if (!picked) co_return std::nullopt;
  auto cropping = ImageCropEditorScreen::open(*picked);
  co_return co_await std::move(cropping);
}

// Splits a 0xRRGGBB value into Cairo's 0 to 1 channels and ignores higher bits; opacity comes
// separately. For example 0x3366CC gives 51/255 = 0.2, 102/255 = 0.4 and 204/255 = 0.8.
void rgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned c, double a = 1) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
}

// The cell class strips the theme's button padding, border and minimum size, so a swatch or
// pictogram button takes its size from the drawing area inside it.
void ensureEditorStyles() {
  installStyleSheetOnce(R"css(
    .web-app-cell { padding: 0; border: none; background: none; box-shadow: none; min-height: 0; min-width: 0; }
    .web-app-cell-label { font-size: 10pt; font-weight: 700; }
    .web-app-muted { opacity: 0.7; }
    .web-app-heading { font-weight: 700; }
  )css");
}

// The label is managed, so the container it is packed into owns it; a caller has to pack it
// somewhere.
Gtk::Label* heading(const std::string& text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->get_style_context()->add_class("web-app-heading");
  return l;
}

Gtk::Label* muted(const std::string& text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->get_style_context()->add_class("web-app-muted");
  return l;
}

// A text field with its leading glyph and a floating label above it.
Gtk::Box* field(const std::string& label, const char* glyph, Gtk::Entry& entry) {
  // Only the box and caption are managed here. The entry belongs to the caller and has to outlive
  // its place in the box.
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* caption = Gtk::make_managed<Gtk::Label>(label);
  caption->set_xalign(0);
  caption->get_style_context()->add_class("web-app-muted");
  box->pack_start(*caption, Gtk::PACK_SHRINK);
  entry.set_icon_from_icon_name(webAppGlyphIconName(glyph), Gtk::ENTRY_ICON_PRIMARY);
  box->pack_start(entry, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

void AppMakerEditorScreen::setImagePickerForTesting(ImagePicker picker) { pickerOverride() = std::move(picker); }

AppMakerEditorScreen::AppMakerEditorScreen(const AppPage& page)
    : SettingsPageFrame(std::string(kPageType), page.arg.empty() ? tx(T::createApp) : tx(T::editWebApp)) {
  ensureEditorStyles();
  if (!page.arg.empty()) {
    // Parsing with exceptions turned off gives a discarded value for malformed text, which is not
    // an object. editing_ then stays empty and the form works as one for a new app.
    const auto parsed = nlohmann::json::parse(page.arg, nullptr, false);
    if (parsed.is_object()) editing_ = WebAppEntry::fromJson(parsed);
  }
  // Marks text changes made by code rather than by the user. The letters handler returns early
  // while it is set, so filling that field does not count as typing.
  filling_ = true;
  if (editing_) {
    name_.set_text(editing_->name);
    url_.set_text(editing_->url);
    letters_.set_text(editing_->letterIconText.value_or(""));
    iconId_ = editing_->builtInIconId.value_or("globe");
    // An empty address becomes no address, because usingLetters() and markedPictogram() test only
    // whether a value is present; an empty string would hide the letters and the pictogram mark.
    galleryIconUrl_ = editing_->galleryIconUrl && !editing_->galleryIconUrl->empty() ? editing_->galleryIconUrl
                                                                                    : std::nullopt;
  }
  // A missing or blank stored shade falls back to the one belonging to the built-in icon, so
  // iconId_ has to be settled before this point.
  const bool ownShade =
      editing_ && editing_->iconShade && editing_->iconShade->find_first_not_of(" \t") != std::string::npos;
  shade_ = ownShade ? *editing_->iconShade : webAppShadeIdForBuiltIn(iconId_);

  // Preview.
  preview_ = Gtk::make_managed<WebAppIcon>(previewEntry(), 92);
  localPreview_.set_size_request(92, 92);
  // Clips to a rounded square and scales the picture to cover it, centred, cutting off the
  // overhang. A 256 by 128 picture gets max(92/256, 92/128) = 0.71875 and is drawn 184 by 92; the
  // x offset is 46 - 92 = -46, so 46 pixels are lost on each side. With no decoded picture nothing
  // is painted.
  localPreview_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!localPixbuf_) return true;
    const double s = 92, r = 22;
    cr->begin_new_sub_path();
    cr->arc(s - r, r, r, -M_PI / 2, 0);
    cr->arc(s - r, s - r, r, 0, M_PI / 2);
    cr->arc(r, s - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->clip();
    const double w = localPixbuf_->get_width(), h = localPixbuf_->get_height();
    const double scale = std::max(s / w, s / h);
    cr->translate(s / 2 - w * scale / 2, s / 2 - h * scale / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, localPixbuf_, 0, 0);
    cr->paint();
    return true;
  });
  previewStack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  previewStack_.set_transition_duration(180);
  previewStack_.add(*preview_, "icon");
  previewStack_.add(localPreview_, "local");
  previewStack_.set_halign(Gtk::ALIGN_CENTER);
  addBlock(previewStack_);

  // Name and address.
  name_.set_max_length(80);
  name_.set_activates_default(false);
  url_.set_placeholder_text("https://example.com");
  url_.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  texts->pack_start(*field(tx(T::appName), "title", name_), Gtk::PACK_SHRINK);
  texts->pack_start(*field(tx(T::httpsAddress), "link", url_), Gtk::PACK_SHRINK);
  addBlock(*Gtk::make_managed<SettingsSurface>(*texts, SettingsInsets::all(14)));
  name_.signal_changed().connect([this] { refresh(); });
  url_.signal_changed().connect([this] { refresh(); });

  // The icon.
  auto* icon = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  icon->set_margin_start(14);
  icon->set_margin_end(14);
  icon->set_margin_top(14);
  icon->pack_start(*heading(tx(T::pickColor)), Gtk::PACK_SHRINK);
  icon->pack_start(*muted(tx(T::pickColorHint)), Gtk::PACK_SHRINK);
  auto* swatches = Gtk::make_managed<Gtk::FlowBox>();
  swatches->set_selection_mode(Gtk::SELECTION_NONE);
  swatches->set_row_spacing(10);
  swatches->set_column_spacing(10);
  swatches->set_max_children_per_line(6);
  for (const auto& s : webAppLetterShades()) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->get_style_context()->add_class("web-app-cell");
    b->set_tooltip_text(s.id);
    auto* swatch = Gtk::make_managed<Gtk::DrawingArea>();
    swatch->set_size_request(48, 48);
    // The shade is captured by value, but the selection is compared with shade_ at each draw.
    // Changing shade_ and queueing a redraw is therefore enough to move the check mark.
    swatch->signal_draw().connect([this, s](const Cairo::RefPtr<Cairo::Context>& cr) {
      const bool selected = s.id == shade_;
      paintWebAppShadeTile(cr, 48, 48, 14, s.ink, s.tint, selected ? 2.5 : 1, selected ? 1 : 0.22);
      if (selected) paintWebAppGlyph(cr, "check", 24, 24, 22, s.ink);
      return true;
    });
    b->add(*swatch);
    // Drops a picture, which would otherwise hide the new shade, but keeps typed letters, since a
    // shade colours letters and pictograms alike.
    b->signal_clicked().connect([this, id = s.id] {
      shade_ = id;
      clearPicture();
      refresh();
    });
    swatches->add(*b);
    shades_.emplace_back(s.id, b);
  }
  icon->pack_start(*swatches, Gtk::PACK_SHRINK);
  icon->pack_start(*heading(tx(T::pickPictogram)), Gtk::PACK_SHRINK);
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(8);
  grid->set_column_spacing(8);
  grid->set_column_homogeneous(true);
  int i = 0;
  for (const auto& p : webAppBuiltInIcons()) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->get_style_context()->add_class("web-app-cell");
    b->set_tooltip_text(p.label);
    auto* cell = Gtk::make_managed<Gtk::DrawingArea>();
    cell->set_size_request(-1, 72);
    // Each tile is painted in the currently chosen shade, looked up while drawing, so picking
    // another swatch recolours the whole grid at the next redraw.
    cell->signal_draw().connect([this, p, cell](const Cairo::RefPtr<Cairo::Context>& cr) {
      const auto& s = webAppLetterShadeById(shade_);
      const double w = cell->get_allocated_width(), h = cell->get_allocated_height();
      const bool marked = markedPictogram() == p.id;
      paintWebAppShadeTile(cr, w, h, 16, s.ink, s.tint, marked ? 2 : 1, marked ? 1 : 0.22);
      paintWebAppGlyph(cr, p.glyph, w / 2, h / 2 - 8, 26, s.ink);
      auto layout = cell->create_pango_layout(p.label);
      Pango::FontDescription font("Sans Bold");
      // Absolute Pango sizes are in device units, so 10 points at 96 dpi become 10 * 96 / 72,
      // about 13.3 pixels, times PANGO_SCALE. The layout width leaves 3 pixels free on either
      // side, matching the move_to below.
      font.set_absolute_size(10 * PANGO_SCALE * 96.0 / 72.0);
      layout->set_font_description(font);
      layout->set_width(static_cast<int>((w - 6) * PANGO_SCALE));
      layout->set_ellipsize(Pango::ELLIPSIZE_END);
      layout->set_alignment(Pango::ALIGN_CENTER);
      rgb(cr, s.ink);
      cr->move_to(3, h / 2 + 10);
      layout->show_in_cairo_context(cr);
      return true;
    });
    b->add(*cell);
    // Letters outrank the pictogram, so they are cleared as well or the choice would not show.
    // filling_ holds back the letters handler during that change, leaving one refresh at the end
    // with the final state.
    b->signal_clicked().connect([this, id = p.id] {
      iconId_ = id;
      clearPicture();
      filling_ = true;
      letters_.set_text("");
      filling_ = false;
      refresh();
    });
    // Fills four columns row by row: the sixth icon has i = 5 and lands in column 1, row 1,
    // counted from zero.
    grid->attach(*b, i % 4, i / 4);
    pictograms_.emplace_back(p.id, b);
    ++i;
  }
  icon->pack_start(*grid, Gtk::PACK_SHRINK);
  icon->pack_start(*heading(tx(T::orTypeLetters)), Gtk::PACK_SHRINK);
  icon->pack_start(*muted(tx(T::lettersHint)), Gtk::PACK_SHRINK);
  letters_.set_max_length(4);
  letters_.set_placeholder_text("ABC");
  letters_.set_input_hints(Gtk::INPUT_HINT_UPPERCASE_CHARS | Gtk::INPUT_HINT_NO_SPELLCHECK);
  icon->pack_start(*field(tx(T::letters), "abc", letters_), Gtk::PACK_SHRINK);
  // Typing letters discards a picture, because usingLetters() is false as long as one is set.
  letters_.signal_changed().connect([this] {
    if (filling_) return;
    clearPicture();
    refresh();
  });
  auto* card = Gtk::make_managed<SettingsCard>();
  card->addRow(*icon);
  card->addDivider();
  gallery_ = Gtk::make_managed<SettingsNavTile>("image-x-generic-symbolic", tx(T::chooseFromGallery),
                                                tx(T::chooseFromGallerySubtitle),
                                                [this] { tasks_.spawn(pickPicture()); }, false);
  card->addRow(*gallery_);
  addBlock(*Gtk::make_managed<SettingsSection>(tx(T::appIcon), *card));

  // Save and delete.
  auto* saveBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* check = Gtk::make_managed<Gtk::Image>();
  check->set_from_icon_name(webAppGlyphIconName("check"), Gtk::ICON_SIZE_BUTTON);
  saveGlyph_ = check;
  saveBox->pack_start(*check, Gtk::PACK_SHRINK);
  saveSpinner_.set_size_request(18, 18);
  // Keeps the show_all() at the end of the constructor from revealing the spinner; setBusy() shows
  // it explicitly.
  saveSpinner_.set_no_show_all(true);
  saveBox->pack_start(saveSpinner_, Gtk::PACK_SHRINK);
  saveBox->pack_start(*Gtk::make_managed<Gtk::Label>(tx(T::saveWebApp)), Gtk::PACK_SHRINK);
  saveBox->set_halign(Gtk::ALIGN_CENTER);
  save_.add(*saveBox);
  save_.get_style_context()->add_class("suggested-action");
  save_.signal_clicked().connect([this] { tasks_.spawn(saveNow()); });
  addBlock(save_);
  // Only an existing entry can be deleted, so delete_ stays null for a new app and setBusy() has
  // to check it.
  if (editing_) {
    delete_ = Gtk::make_managed<Gtk::Button>();
    auto* delBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* bin = Gtk::make_managed<Gtk::Image>();
    bin->set_from_icon_name(webAppGlyphIconName("delete_outline"), Gtk::ICON_SIZE_BUTTON);
    delBox->pack_start(*bin, Gtk::PACK_SHRINK);
    delBox->pack_start(*Gtk::make_managed<Gtk::Label>(tx(T::deleteWebApp)), Gtk::PACK_SHRINK);
    delBox->set_halign(Gtk::ALIGN_CENTER);
    delete_->add(*delBox);
    delete_->get_style_context()->add_class("destructive-action");
    delete_->signal_clicked().connect([this] { tasks_.spawn(deleteNow()); });
    addBlock(*delete_);
  }
  filling_ = false;
  refresh();
  show_all();
  // A Gtk::Stack switches by name only to a child that is visible, so the choice made in refresh()
  // is repeated after show_all().
  previewStack_.set_visible_child(localPicture_ ? "local" : "icon");
}

// An unknown id yields the first button instead of failing, which requires shades_ to hold at
// least one; the same goes for pictogramButton() and its list.
Gtk::Button& AppMakerEditorScreen::shadeButton(const std::string& id) {
  for (auto& [k, b] : shades_)
    if (k == id) return *b;
  return *shades_.front().second;
}

Gtk::Button& AppMakerEditorScreen::pictogramButton(const std::string& id) {
  for (auto& [k, b] : pictograms_)
    if (k == id) return *b;
  return *pictograms_.front().second;
}

// True only when no picture is set and the text survives normalization, so text that normalizes to
// nothing leaves the pictogram in use.
bool AppMakerEditorScreen::usingLetters() const {
  return !localPicture_ && !galleryIconUrl_ && normalizeWebAppLetterIconText(letters_.get_text()).has_value();
}

// No pictogram is marked while a picture or letters stand in for it. iconId_ itself is kept, so
// the mark returns once they are cleared.
std::optional<std::string> AppMakerEditorScreen::markedPictogram() const {
  if (localPicture_ || galleryIconUrl_ || usingLetters()) return std::nullopt;
  return iconId_;
}

// Turns the unsaved form into an entry for the icon widget. The address goes in as typed, without
// validation, and a local picture is left out because the stack shows that through its own child.
WebAppEntry AppMakerEditorScreen::previewEntry() const {
  WebAppEntry e;
  e.id = editing_ ? editing_->id : "preview";
  std::string name = name_.get_text();
  const auto b = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
  // The bounds are inclusive, hence the + 1: two spaces, "My App" and one space give first 2, last
  // 7 and a length of 6. An all-blank name finds no first character and becomes empty, so the
  // placeholder name is used.
  name = b == std::string::npos ? std::string() : name.substr(b, last - b + 1);
  e.name = name.empty() ? tx(T::myWebApp) : name;
  e.url = url_.get_text();
  e.builtInIconId = iconId_;
  e.galleryIconUrl = galleryIconUrl_;
  e.letterIconText = normalizeWebAppLetterIconText(letters_.get_text());
  e.iconShade = shade_;
  return e;
}

// Resets the stored address, the local path and its decoded pixels together, so no part of an
// earlier picture survives. It does not redraw; the handlers call refresh() afterwards.
void AppMakerEditorScreen::clearPicture() {
  galleryIconUrl_.reset();
  localPicture_.reset();
  localPixbuf_.reset();
}

void AppMakerEditorScreen::refresh() {
  // Protects against a call during filling before the preview exists. Once preview_ is set, a
  // refresh goes through even while filling_ is on.
  if (filling_ && !preview_) return;
  if (preview_) preview_->setEntry(previewEntry());
  previewStack_.set_visible_child(localPicture_ ? "local" : "icon");
  localPreview_.queue_draw();
  // The cells hold no selection state of their own; redrawing them all clears the old mark and
  // paints the new one.
  for (auto& [id, b] : shades_) b->queue_draw();
  for (auto& [id, b] : pictograms_) b->queue_draw();
}

// Swaps the check glyph for the spinner and locks the buttons that start work. The coroutines test
// busy_ too, so they do not rely on the buttons alone.
void AppMakerEditorScreen::setBusy(bool busy) {
  busy_ = busy;
  save_.set_sensitive(!busy);
  saveSpinner_.set_visible(busy);
  if (busy) saveSpinner_.start();
  saveGlyph_->set_visible(!busy);
  if (delete_) delete_->set_sensitive(!busy);
  gallery_->set_sensitive(!busy);
}

platform::Task<void> AppMakerEditorScreen::pickPicture() {
  if (busy_) co_return;
  auto picking = pickerOverride() ? pickerOverride()(this) : pickAndCrop(this);
  // The wait is tied to lifetime_ because the lines after it write to members, and the user may
  // take any amount of time in the picker.
  const auto path = co_await platform::guarded(lifetime_, std::move(picking));
  if (!path) co_return;
  localPicture_ = *path;
  galleryIconUrl_.reset();
  try {
    localPixbuf_ = platform::image::pictureFromFile(*path, 256);
  } catch (const Glib::Error&) {
    // A decoding failure costs only the preview: localPicture_ stays set, and saveNow() uploads
    // from that path, not from these pixels. Resetting also removes the pixels of a previously
    // picked file.
    localPixbuf_.reset();
  }
  refresh();
}

platform::Task<void> AppMakerEditorScreen::saveNow() {
  if (busy_) co_return;
  // Normalization yields no value for an address it does not accept. That and the blank-name check
  // come before anything is uploaded or locked.
  const auto url = normalizeWebAppUrl(url_.get_text());
  std::string name = name_.get_text();
  const auto b = name.find_first_not_of(" \t\r\n"), last = name.find_last_not_of(" \t\r\n");
  name = b == std::string::npos ? std::string() : name.substr(b, last - b + 1);
  if (name.empty() || !url) {
    AppToast::error(this, tx(T::enterNameAndUrl));
    co_return;
  }
  auto& notifier = platform::state::notifierOf(appProviderContainer(), webAppsProvider);
  // A 26th app is refused before a picture is uploaded for it.
  if (!editing_ && appProviderContainer().read(webAppsProvider).catalog.entries.size() >= kWebAppsMax) {
    AppToast::error(this, tx(T::catalogFull));
    co_return;
  }
  setBusy(true);
  try {
    std::optional<std::string> gallery = galleryIconUrl_;
    // A newly picked file has to be uploaded first, since the entry stores an address. The result
    // stays in a local variable, so if the save then fails, localPicture_ is still set and the
    // next attempt uploads again.
    if (localPicture_) {
      auto uploading = notifier.uploadGalleryIcon(*localPicture_);
      gallery = co_await std::move(uploading);
    }
    WebAppSaveInput in;
    in.builtInIconId = iconId_;
    in.editing = editing_;
    in.galleryIconUrl = gallery;
    // A picture excludes letters and shade: with "ABC" typed and a picture present, both go in as
    // empty. The built-in icon id is sent in either case.
    in.letterIconText = gallery ? std::nullopt : normalizeWebAppLetterIconText(letters_.get_text());
    in.iconShade = gallery ? std::nullopt : std::optional<std::string>(shade_);
    in.name = name;
    in.url = *url;
    auto saving = notifier.save(std::move(in));
    co_await std::move(saving);
    // The notice has to come before the pop, because it uses this screen as its context.
    if (appProviderContainer().read(webAppsProvider).pendingSync) AppToast::info(this, tx(T::savedOnDevice));
    popAppRoute(appNavigator());  // `this` is gone from here on
    co_return;
  } catch (const WebAppsCatalogFull&) {
    AppToast::error(this, tx(T::catalogFull));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  // Reached only after a caught failure, as success has already returned. It unlocks the form with
  // its input intact for another try.
  setBusy(false);
}

platform::Task<void> AppMakerEditorScreen::deleteNow() {
  if (!editing_ || busy_) co_return;
  const std::string message = tx(T::deleteMessagePrefix) + editing_->name + tx(T::deleteMessageSuffix);
  auto asking = showAppConfirmDialog(this, tx(T::deleteWebApp), tx(T::deleteWebApp), message, std::nullopt, true);
  const auto answer = co_await platform::guarded(lifetime_, std::move(asking));
  // Both an explicit no and a dismissed dialog without an answer differ from true, so either one
  // leaves the entry alone.
  if (answer != std::optional<bool>(true)) co_return;
  setBusy(true);
  try {
    auto deleting = platform::state::notifierOf(appProviderContainer(), webAppsProvider).deleteApp(editing_->id);
    co_await std::move(deleting);
    if (appProviderContainer().read(webAppsProvider).pendingSync) AppToast::info(this, tx(T::savedOnDevice));
    popAppRoute(appNavigator());  // `this` is gone from here on
    co_return;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  // As in saveNow(), only a failed deletion gets here; the screen stays open and its buttons work
  // again.
  setBusy(false);
}

}  // namespace vantrel
