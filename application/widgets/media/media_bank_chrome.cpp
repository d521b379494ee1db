/*
 * Builds the media bank's shared controls from callbacks that the owner supplies. The quick
 * actions are fixed when constructed, while the selection header is built once with every button
 * and then refilled through set(), which swaps the stored actions and shows or hides buttons to
 * match. The two free functions assemble an empty-page label and an offline banner from plain GTK
 * widgets. Button presses go straight to the owner's callbacks; nothing here changes the selection
 * or the upload mode itself.
 */
#include "application/widgets/media/media_bank_chrome.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// Both constructors install this sheet, so either widget can be built first or alone. The @app_
// colours are not defined here and must come from another style sheet.
const char* kCss = R"(
.media-bank-quick-actions { background: alpha(@app_surface, 0.92); border: 1px solid @app_lilac; border-radius: 999px;
  box-shadow: 0 2px 10px rgba(0,0,0,0.12); padding: 2px 4px; }
.media-bank-quick-actions button { min-width: 40px; min-height: 40px; color: rgba(124,111,240,0.85); }
.media-bank-quick-actions separator { background: @app_lilac; min-width: 1px; min-height: 24px; }
.media-bank-selection-header { background: @app_surface; min-height: 40px; }
.media-bank-selection-header .count { font-weight: 600; font-size: 16px; }
.media-bank-selection-header .move { color: @app_primary; }
)";

void iconButton(Gtk::Button& b, const char* icon, const std::string& tooltip) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_tooltip_text(tooltip);
}

}  // namespace

MediaBankQuickActions::MediaBankQuickActions(std::function<void()> onSelect, std::function<void()> onAdd,
                                             std::optional<VaultVideoUploadMode> videoUploadMode,
                                             std::function<void()> onToggleVideoMode)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  installStyleSheetOnce(kCss);
  set_name("MediaBankQuickActions");
  get_style_context()->add_class("media-bank-quick-actions");
  const auto& t = AppLocalizations::of();
  // The toggle needs both a mode to show and a callback to run; with either one absent, button and
  // divider are left out and videoMode_ stays null.
  if (videoUploadMode && onToggleVideoMode) {
    videoMode_ = Gtk::make_managed<Gtk::Button>();
    // Icon and tooltip describe the mode in force, not the one a click would switch to. They are
    // chosen only here, so showing another mode takes a new widget.
    if (*videoUploadMode == VaultVideoUploadMode::original)
      iconButton(*videoMode_, "video-display-symbolic",
                 t.pick("Vault videos: original quality (lossless remux when needed)",
                        "Széf videók: eredeti minőség (szükség esetén veszteségmentes remux)"));
    else
      iconButton(*videoMode_, "view-restore-symbolic",
                 t.pick("Vault videos: compress to save space", "Széf videók: tömörítés helymegtakarításhoz"));
    videoMode_->signal_clicked().connect(std::move(onToggleVideoMode));
    pack_start(*videoMode_, Gtk::PACK_SHRINK);
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
    divider->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*divider, Gtk::PACK_SHRINK);
  }
  iconButton(select_, "object-select-symbolic", t.pick("Select", "Kijelölés"));
  // onSelect and onAdd are connected without a test, unlike the video toggle, so both must be set:
  // calling an empty std::function throws std::bad_function_call.
  select_.signal_clicked().connect(std::move(onSelect));
  iconButton(add_, "list-add-symbolic", t.pick("Add media", "Média hozzáadása"));
  add_.signal_clicked().connect(std::move(onAdd));
  pack_start(select_, Gtk::PACK_SHRINK);
  pack_start(add_, Gtk::PACK_SHRINK);
  show_all();
}

MediaBankSelectionHeader::MediaBankSelectionHeader() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
  installStyleSheetOnce(kCss);
  set_name("MediaBankSelectionHeader");
  get_style_context()->add_class("media-bank-selection-header");
  const auto& t = AppLocalizations::of();
  iconButton(cancel_, "window-close-symbolic", t.pick("Cancel", "Mégse"));
  iconButton(download_, "document-save-symbolic", t.pick("Save to device", "Mentés az eszközre"));
  // The tooltip stays blank here because set() fills it from moveLabel, which the owner chooses.
  iconButton(move_, "document-send-symbolic", "");
  move_.get_style_context()->add_class("move");
  iconButton(delete_, "user-trash-symbolic", t.pick("Delete", "Törlés"));
  count_.set_xalign(0);
  count_.set_ellipsize(Pango::ELLIPSIZE_END);
  count_.get_style_context()->add_class("count");
  // The handlers look up actions_ at the moment of the click. They are therefore connected once,
  // and set() can replace the callbacks without touching the signals.
  cancel_.signal_clicked().connect([this] {
    if (actions_.onCancel) actions_.onCancel();
  });
  download_.signal_clicked().connect([this] {
    if (actions_.onDownload) actions_.onDownload();
  });
  move_.signal_clicked().connect([this] {
    if (actions_.onMove) actions_.onMove();
  });
  delete_.signal_clicked().connect([this] {
    if (actions_.onDelete) actions_.onDelete();
  });
  pack_start(cancel_, Gtk::PACK_SHRINK);
  // The count takes the spare width, which pushes the action buttons to the far end and gives the
  // ellipsis something to work against.
  pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(download_, Gtk::PACK_SHRINK);
  pack_start(move_, Gtk::PACK_SHRINK);
  pack_start(delete_, Gtk::PACK_SHRINK);
  // Keeps show_all(), here or on a parent, from revealing buttons whose action is withheld; their
  // visibility belongs to set() alone. The flag must be in place before the call below.
  for (auto* b : {&download_, &move_, &delete_}) b->set_no_show_all(true);
  show_all();
  set({});
}

// Replaces the whole set of actions: a callback left out of the new value withdraws its button,
// even if the previous value had it. Cancel stays visible either way, and its handler ignores an
// empty callback.
void MediaBankSelectionHeader::set(Actions actions) {
  actions_ = std::move(actions);
  const auto& t = AppLocalizations::of();
  // The number goes in front of a fixed word in both languages, so 3 gives "3 selected" or "3
  // kijelölve", and 0 is shown as well.
  const std::string n = std::to_string(actions_.count);
  count_.set_text(t.pick(n + " selected", n + " kijelölve"));
  move_.set_tooltip_text(actions_.moveLabel);
  // The header's button getters read this visibility to decide between a pointer and null.
  download_.set_visible(static_cast<bool>(actions_.onDownload));
  move_.set_visible(static_cast<bool>(actions_.onMove));
  delete_.set_visible(static_cast<bool>(actions_.onDelete));
}

Gtk::Label* makeMediaBankEmptyHint(const std::string& text) {
  auto* hint = Gtk::make_managed<Gtk::Label>(text);
  hint->set_line_wrap(true);
  // Wrapped lines are centred against each other; without this they would share a left edge.
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_margin_top(32);
  hint->set_margin_start(24);
  hint->set_margin_end(24);
  hint->get_style_context()->add_class("dim-label");
  return hint;
}

// Call it once per banner, since each call packs another icon and Retry button. `text` stays the
// caller's label, so its wording can change later without rebuilding the banner.
void buildMediaBankOfflineBanner(Gtk::Box& banner, Gtk::Label& text, std::function<void()> retry) {
  banner.set_margin_start(12);
  banner.set_margin_end(12);
  banner.set_margin_top(6);
  auto* cloud = Gtk::make_managed<Gtk::Image>();
  cloud->set_from_icon_name("network-offline-symbolic", Gtk::ICON_SIZE_BUTTON);
  banner.pack_start(*cloud, Gtk::PACK_SHRINK);
  text.set_xalign(0);
  text.set_line_wrap(true);
  banner.pack_start(text, Gtk::PACK_EXPAND_WIDGET);
  auto* again = Gtk::make_managed<Gtk::Button>(AppLocalizations::of().pick("Retry", "Újra"));
  again->set_relief(Gtk::RELIEF_NONE);
  again->signal_clicked().connect(std::move(retry));
  banner.pack_start(*again, Gtk::PACK_SHRINK);
  // A show_all() on the page now passes the banner by, so it stays hidden until it is shown
  // explicitly.
  banner.set_no_show_all(true);
  // show_all() on the banner itself would be ignored too, so the children are shown one by one; a
  // plain show() on the banner then reveals everything.
  for (auto* c : banner.get_children()) c->show();
}

}  // namespace vantrel
