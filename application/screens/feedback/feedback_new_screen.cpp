/*
 * Collects a kind, a text and an optional attachment, and files them as a new ticket. Handlers
 * store their change in members such as kind_, path_ and name_ and then call sync(), which derives
 * the widgets' state from those members and the text buffer. submit() hands copies of the input to
 * fileTicket(), which uploads the attachment first and then creates the ticket. On success the
 * page closes with true; on a reported failure the input stays for another try.
 */
#include "application/screens/feedback/feedback_new_screen.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_provider.h"
#include "application/core/upload/media_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/feedback/feedback_widgets.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/composer/composer_sheets.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Cuts blanks, tabs and line ends from both ends: for two spaces, "hi" and a space, b is 2 and the
// last kept index 3, so 3 - 2 + 1 = 2 characters remain. Text of nothing but such characters has
// no first index and returns empty early.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Judges by the lower-cased extension alone, without opening the file: "Clip.MOV" passes as
// ".mov", while "notes.txt" or a name with no extension is refused.
bool allowedAttachment(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* e : {".jpg", ".jpeg", ".png", ".webp", ".gif", ".mp4", ".mov", ".webm", ".mkv"})
    if (ext == e) return true;
  return false;
}

Gtk::Box* card(Gtk::Widget& child) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->get_style_context()->add_class("fb-card");
  box->pack_start(child, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

// Tests the end of the lower-cased path, so "photo.JPEG" compares its last five characters with
// ".jpeg". The size check comes first because the subtraction would wrap around for a path shorter
// than the ending. Videos yield false and so get no preview.
bool feedbackPathIsImage(const std::string& path) {
  std::string l = path;
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string e : {".jpg", ".jpeg", ".png", ".webp", ".gif"})
    if (l.size() >= e.size() && l.compare(l.size() - e.size(), e.size(), e) == 0) return true;
  return false;
}

FeedbackNewScreen::FeedbackNewScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  installFeedbackStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(16);
  column->pack_start(*feedbackSectionLabel(tr(hu, "Type", "Típus")), Gtk::PACK_SHRINK);
  picker_ = Gtk::make_managed<FeedbackKindPicker>(hu, [this](const std::string& k) {
    kind_ = k;
    sync();
  });
  column->pack_start(*picker_, Gtk::PACK_SHRINK);

  column->pack_start(*feedbackSectionLabel(tr(hu, "Details", "Részletek")), Gtk::PACK_SHRINK);
  text_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // A width of -1 leaves that side to the layout; the height is at least 6 * 20 = 120 pixels, so
  // the empty field still looks like a place for longer text.
  text_.set_size_request(-1, 6 * 20);
  text_.set_name("fb-text");
  // Where the built-in keyboard serves, the system one stays down and the in-app menu serves.
  prepareEditableField(text_, KeyboardType::multiline);
  // Typing has to reach sync(), since the Submit button depends on whether the text holds more
  // than white space.
  text_.get_buffer()->signal_changed().connect([this] { sync(); });
  auto* hintOverlay = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* hint = Gtk::make_managed<Gtk::Label>(tr(hu, "Describe the bug or idea…", "Írd le a hibát vagy az ötletet…"));
  hint->get_style_context()->add_class("fb-muted");
  hint->set_xalign(0);
  hintOverlay->pack_start(*hint, Gtk::PACK_SHRINK);
  hintOverlay->pack_start(text_, Gtk::PACK_SHRINK);
  column->pack_start(*card(*hintOverlay), Gtk::PACK_SHRINK);

  column->pack_start(*feedbackSectionLabel(tr(hu, "Attachment", "Csatolmány")), Gtk::PACK_SHRINK);
  auto* attachFace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* clip = Gtk::make_managed<Gtk::Image>("mail-attachment-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  clip->get_style_context()->add_class("fb-open");
  clip->get_style_context()->add_class("fb-chip");
  attachFace->pack_start(*clip, Gtk::PACK_SHRINK);
  auto* attachTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* attachTitle = Gtk::make_managed<Gtk::Label>(tr(hu, "Attach image or video", "Kép vagy videó csatolása"));
  attachTitle->set_xalign(0);
  attachTexts->pack_start(*attachTitle, Gtk::PACK_SHRINK);
  attachSubtitle_.set_xalign(0);
  attachSubtitle_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  attachSubtitle_.get_style_context()->add_class("fb-muted");
  attachTexts->pack_start(attachSubtitle_, Gtk::PACK_SHRINK);
  attachFace->pack_start(*attachTexts, Gtk::PACK_EXPAND_WIDGET);
  attachFace->pack_end(*Gtk::make_managed<Gtk::Image>("go-next-symbolic", Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
  attach_.add(*attachFace);
  attach_.set_relief(Gtk::RELIEF_NONE);
  attach_.set_name("fb-attach");
  attach_.signal_clicked().connect([this] { pick().detach(); });
  auto* attachCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  attachCard->pack_start(attach_, Gtk::PACK_SHRINK);
  attachedRow_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  remove_.set_label(tr(hu, "Remove", "Eltávolítás"));
  remove_.set_relief(Gtk::RELIEF_NONE);
  remove_.set_halign(Gtk::ALIGN_END);
  // Path and name are dropped together, because sync() takes the subtitle from one and the row's
  // visibility from the other.
  remove_.signal_clicked().connect([this] {
    path_.reset();
    name_.reset();
    sync();
  });
  attachedRow_.pack_start(remove_, Gtk::PACK_SHRINK);
  attachedRow_.pack_start(preview_, Gtk::PACK_SHRINK);
  // show_all() below skips this row together with its children, leaving its visibility to sync().
  // That is why remove_ is shown by hand on the next line; preview_ gets its own visibility in
  // sync().
  attachedRow_.set_no_show_all(true);
  remove_.show();
  attachCard->pack_start(attachedRow_, Gtk::PACK_SHRINK);
  column->pack_start(*card(*attachCard), Gtk::PACK_SHRINK);

  uploadingRow_.set_halign(Gtk::ALIGN_CENTER);
  uploadingRow_.pack_start(*Gtk::make_managed<AppLoader>(18), Gtk::PACK_SHRINK);
  uploadingRow_.pack_start(*Gtk::make_managed<Gtk::Label>(tr(hu, "Uploading attachment…", "Csatolmány feltöltése…")),
                           Gtk::PACK_SHRINK);
  // The order counts: show_all() first makes the loader and label visible, and only then is the
  // row excluded from later calls. With the flag set first, show_all() would do nothing here and
  // the children would stay hidden.
  uploadingRow_.show_all();
  uploadingRow_.set_no_show_all(true);
  column->pack_start(uploadingRow_, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  // Two faces in one stack let the button swap its label for a loader while submitting, without
  // replacing its child.
  submitFace_.add(*Gtk::make_managed<Gtk::Label>(tr(hu, "Submit", "Beküldés")), "label");
  submitFace_.add(*Gtk::make_managed<AppLoader>(20, std::string("#FFFFFF")), "busy");
  submit_.add(submitFace_);
  submit_.get_style_context()->add_class("fb-primary");
  submit_.set_margin_start(16);
  submit_.set_margin_end(16);
  submit_.set_margin_bottom(16);
  submit_.set_margin_top(8);
  submit_.signal_clicked().connect([this] { submit().detach(); });
  page->pack_end(submit_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(tr(hu, "New ticket", "Új jegy"), *page), Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
  // The hint shows only while the field is empty.
  text_.get_buffer()->signal_changed().connect([this, hint] { hint->set_visible(text_.get_buffer()->size() == 0); });
  // Comes last to set the starting state: no text, so Submit is off, and the attachment and upload
  // rows are hidden.
  sync();
}

FeedbackNewScreen::~FeedbackNewScreen() = default;

void FeedbackNewScreen::chooseAttachment(std::string path, std::string name) {
  path_ = std::move(path);
  name_ = std::move(name);
  sync();
}

// Can be called at any time and as often as needed, since it only reads the state and sets the
// widgets to match. Both submitting_ and missing text switch Submit off, while the attachment
// controls depend on submitting_ alone.
void FeedbackNewScreen::sync() {
  picker_->setKind(kind_);
  const bool hasText = !trimmed(text_.get_buffer()->get_text()).empty();
  submit_.set_sensitive(hasText && !submitting_);
  submitFace_.set_visible_child(submitting_ ? "busy" : "label");
  attach_.set_sensitive(!submitting_);
  remove_.set_sensitive(!submitting_);
  attachSubtitle_.set_text(name_ ? *name_ : tr(hu_, "Optional image or video", "Opcionális kép vagy videó"));
  attachedRow_.set_visible(path_.has_value());
  bool showPreview = false;
  if (path_ && feedbackPathIsImage(*path_)) {
    try {
      // A width of -1 puts no limit on that side, so only the height of 160 counts: 1600 by 800
      // becomes 320 by 160. If decoding throws, the preview stays hidden but the attachment is
      // kept.
      auto pix = Gdk::Pixbuf::create_from_file(*path_, -1, 160, true);
      preview_.set(pix);
      showPreview = true;
    } catch (...) {
    }
  }
  preview_.set_visible(showPreview);
  uploadingRow_.set_visible(uploading_);
}

// Offers the platform's picker and passes the first choice on to chooseAttachment(). A cancelled
// or empty pick returns without a change, so an earlier attachment remains.
platform::Task<void> FeedbackNewScreen::pick() {
  if (submitting_) co_return;
  const std::string label = tr(hu_, "Attach image or video", "Kép vagy videó csatolása");
  if (isUbuntuTouchSession()) {
    // The phone has no file dialog: its own gallery, whose first pick is taken.
    const auto items = co_await platform::guarded(lifetime_, pickUbuntuTouchGalleryItems(label, label));
    if (items && !items->empty()) chooseAttachment(items->front().path, items->front().name);
    co_return;
  }
  // The cast gives null when the page is not inside a window.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  const auto chosen = co_await platform::guarded(lifetime_, chooseFilesWithGtk(window, label, true, false, false));
  // The emptiness checks must precede front() and the extension test. A refused type ends quietly
  // here and also keeps the earlier attachment.
  if (chosen.empty() || chosen.front().empty() || !allowedAttachment(chosen.front())) co_return;
  chooseAttachment(chosen.front(), std::filesystem::path(chosen.front()).filename().string());
}

namespace {

// The upload and the creation run on their own: a page closed meanwhile still files its ticket.
platform::Task<FeedbackTicket> fileTicket(std::string body, std::string kind, std::optional<std::string> path,
                                          std::optional<std::string> name, std::function<void()> onUploaded) {
  // The parameters are copies held in the coroutine's own frame, so the work does not depend on
  // the page's members; the only way back to the page is onUploaded.
  auto& container = appProviderContainer();
  std::optional<MediaInfo> media;
  if (path) {
    MediaUploadOptions options;
    options.fileName = name;
    MediaService service(container.read(apiProvider));
    // An upload that throws ends the coroutine before create() is reached, so no ticket is filed
    // without its chosen attachment.
    media = co_await service.uploadFile(*path, options);
    // Called between upload and creation: the upload row disappears while the button's loader goes
    // on until the ticket exists.
    onUploaded();
  }
  co_return co_await platform::state::notifierOf(container, feedbackTicketsProvider).create(kind, body, media);
}

}  // namespace

platform::Task<void> FeedbackNewScreen::submit() {
  const std::string body = trimmed(text_.get_buffer()->get_text());
  if (body.empty() || submitting_) co_return;
  // Set before the first await and checked above, so a second click during the filing returns at
  // once.
  submitting_ = true;
  uploading_ = path_.has_value();
  sync();
  bool ok = false;
  try {
    auto alive = lifetime_.token();
    // Locals, not temporaries of the co_await expression (GCC 12 destroys those twice).
    std::function<void()> onUploaded = [this, alive] {
      if (alive.expired()) return;
      uploading_ = false;
      sync();
    };
    auto filing = fileTicket(body, kind_, path_, name_, std::move(onUploaded));
    co_await platform::guarded(lifetime_, std::move(filing));
    ok = true;
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (const std::exception& e) {
    g_message("FeedbackNewScreen: the ticket was not saved: %s", e.what());
  }
  // Both flags are reset before the failure path calls sync(), which turns the controls on again
  // with text and attachment still in place.
  submitting_ = false;
  uploading_ = false;
  if (!ok) {
    AppToast::error(this, tr(hu_, "Could not save ticket", "Nem sikerült menteni"));
    sync();
    co_return;
  }
  AppToast::success(this, tr(hu_, "Ticket submitted", "Jegy beküldve"));
  // The true result tells the opener that a ticket was filed.
  appNavigator().pop(true);
}

}  // namespace vantrel
