/*
 * Builds the composer's widgets and joins them to a ComposerController, which gets the text field
 * and, as its host, this view. Clicks, keys and drops go to the controller or to a spawned task;
 * the controller answers through the ComposerHost methods at the end, and changed() redraws from
 * the state of the moment. panel_ holds which one panel is open: code sets it first and then calls
 * refreshPanels(), which works out what is visible. The toolbar and the attach panel are built for
 * one layout, and applyLayout() replaces them when the window crosses the breakpoint. The
 * constructor fills the actions before it builds the panels and starts the controller after the
 * first refreshes.
 */
#include "application/widgets/composer/composer_view.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/composer/composer_texts.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/upload/media_upload_job.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_routes.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/keyboard/vantrel_composer_bridge.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/camera/talvo_camera_screen.h"
#include "application/widgets/composer/composer_attach_panel.h"
#include "application/widgets/composer/composer_format_toolbar.h"
#include "application/widgets/composer/composer_reply_banner.h"
#include "application/widgets/composer/composer_sheets.h"
#include "application/widgets/composer/gtk_clipboard_source.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/media/media_bank_recent_strip.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji/emoji_history.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/gallery/ut_composer_recent_gallery_flyout.h"
#include "application/widgets/media/composer_recent_gallery_flyout.h"
#include "application/widgets/media/gallery_picker_panel.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/gallery/ut_recent_gallery_strip.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

// The language is chosen at the time of the call: a tooltip set once in buildInputRow() keeps it,
// while one that refreshPanels() sets again is chosen anew.
std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// The button has the height of the field at its lowest (40) and sits at the bottom of the row, so
// it stays beside the last line when the field grows. With `focusable` false the button cannot
// take the focus, and a press on it leaves the cursor in the field.
void iconButton(Gtk::Button& b, const char* icon, const std::string& tooltip, bool focusable = true) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_tooltip_text(tooltip);
  b.set_size_request(40, 40);
  b.set_valign(Gtk::ALIGN_END);
  b.set_can_focus(focusable);
}

}  // namespace

ComposerView::ComposerView(platform::state::ProviderContainer& container, ComposerInputs inputs,
                           ComposerViewActions actions, ComposerSendFn send)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      actions_(std::move(actions)),
      scope_(container),
      queuedScope_(container) {
  get_style_context()->add_class("composer");
  // A source that is already set stays; the GTK one is only put in where there is none.
  if (!composerClipboardSource()) setComposerClipboardSource(std::make_shared<GtkClipboardSource>());
  // ComposerHost is a private base, so the conversion has to be made here, inside the class;
  // make_unique, given *this, would have no access to it.
  ComposerHost& host = *this;
  controller_ = std::make_unique<ComposerController>(container_, std::move(inputs), field_, host, std::move(send));

  // These actions are kept in a member because applyLayout() hands them to each attach panel it
  // builds. They must be complete before its first call below.
  attachActions_.photos = [this] {
    // On a phone the whole gallery opens in the keyboard's place.
    if (!expandedLayout()) openFullGalleryPanel();
    else attach([this] { return pickFromGallery(); });
  };
  attachActions_.file = [this] { attach([this] { return pickFile(); }); };
  attachActions_.location = [this] { attach([this] { return shareLocation(); }); };
  attachActions_.liveLocation = [this] { attach([this] { return shareLiveLocation(); }); };
  attachActions_.contact = [this] { attach([this] { return shareContact(); }); };
  // The strips are given as functions, not as widgets: each attach panel makes its own, and a
  // managed widget goes with the container that holds it.
  attachActions_.mediaBankStrip = [this]() -> Gtk::Widget* {
    return Gtk::make_managed<MediaBankRecentStrip>(container_, [this](const MediaBankItem& item) { sendFromBank(item); });
  };
  // Decided once, for the whole life of the composer. Both branches fill the same slot of the
  // attach panel, so a rebuild for the other layout keeps the kind of strip.
  if (inUbuntuTouchSession())
    attachActions_.galleryStrip = [this]() -> Gtk::Widget* {
      return Gtk::make_managed<UtRecentGalleryStrip>(
          [this](UtGalleryItem item) { return openUtGalleryItem(std::move(item)); });
    };
  else
    attachActions_.galleryStrip = [this]() -> Gtk::Widget* {
      ComposerRecentGalleryFlyoutConfig config;
      config.preview = [this](DeviceGalleryAsset a) { return previewDeviceAsset(std::move(a)); };
      // A multiple pick goes on while the attach panel stays open; each is awaited in turn.
      config.send = [this](DeviceGalleryAsset a) -> platform::Task<void> {
        auto t = sendUtGalleryItemInBackground(deviceGalleryTileItem(a), {}, false);
        co_await std::move(t);
      };
      config.morePhotos = [this] { openFullGalleryPanel(); };
      return Gtk::make_managed<ComposerRecentGalleryFlyout>(container_, std::move(config));
    };
  // The packing order is the order on the screen, and refreshBanners() counts on it: panels 0,
  // queued chip 1, mentions 2, edit banner 3, input row 4, accessory zone 5. A widget added before
  // the mentions moves the place of the reply banner.
  pack_start(panels_, Gtk::PACK_SHRINK);

  // Messages of this chat that wait in the outbox, less those an active upload stands for.
  auto* queuedIcon = Gtk::make_managed<Gtk::Image>();
  queuedIcon->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_MENU);
  queued_.set_name("ComposerQueuedChip");
  queued_.get_style_context()->add_class("composer-queued-chip");
  queued_.set_halign(Gtk::ALIGN_START);
  queued_.set_margin_start(12);
  queued_.pack_start(*queuedIcon, Gtk::PACK_SHRINK);
  queued_.pack_start(queuedText_, Gtk::PACK_SHRINK);
  pack_start(queued_, Gtk::PACK_SHRINK);

  // The mention chips scroll sideways only, in a strip with a requested height of 48, so many
  // suggestions do not push the conversation up.
  mentionScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  mentionScroll_.set_size_request(-1, 48);
  mentionScroll_.add(mentionStrip_);
  pack_start(mentionScroll_, Gtk::PACK_SHRINK);

  auto* editIcon = Gtk::make_managed<Gtk::Image>();
  editIcon->set_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
  auto* editTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* editTitle = Gtk::make_managed<Gtk::Label>("Editing message");
  editTitle->set_halign(Gtk::ALIGN_START);
  editText_.set_halign(Gtk::ALIGN_START);
  editText_.set_ellipsize(Pango::ELLIPSIZE_END);
  editTexts->pack_start(*editTitle, Gtk::PACK_SHRINK);
  editTexts->pack_start(editText_, Gtk::PACK_SHRINK);
  auto* editClose = Gtk::make_managed<Gtk::Button>();
  editClose->set_image_from_icon_name("window-close-symbolic");
  editClose->set_relief(Gtk::RELIEF_NONE);
  editClose->signal_clicked().connect([this] { controller_->cancelEdit(); });
  editBanner_.get_style_context()->add_class("composer-edit-banner");
  editBanner_.set_margin_start(8);
  editBanner_.set_margin_end(8);
  editBanner_.pack_start(*editIcon, Gtk::PACK_SHRINK);
  editBanner_.pack_start(*editTexts, Gtk::PACK_EXPAND_WIDGET);
  editBanner_.pack_end(*editClose, Gtk::PACK_SHRINK);
  pack_start(editBanner_, Gtk::PACK_SHRINK);

  buildInputRow();
  pack_start(row_, Gtk::PACK_SHRINK);
  accessory_.get_style_context()->add_class("composer-accessory-zone");
  // The show_all() below passes over the zone, so it takes no part in the layout until something
  // shows it explicitly.
  accessory_.set_no_show_all(true);
  pack_start(accessory_, Gtk::PACK_SHRINK);

  field_.onChanged = [this] { controller_->onFieldChanged(); };
  field_.onEnter = [this](ComposerController::EnterKind k) { controller_->onEnter(k); };
  field_.onFormat = [this](ChatFormatKind k) { controller_->applyFormat(k); };
  field_.onPaste = [this] { tasks_.spawn([this] { return handleClipboardPaste(); }); };
  // The clipboard may have changed while the focus was elsewhere, so every return to the field
  // looks at it again. Returning false lets the text view's own focus handling go on.
  field_.textView().signal_focus_in_event().connect([this](GdkEventFocus*) {
    auto& peek = platform::state::notifierOf(container_, composerClipboardPeekProvider);
    tasks_.spawn([&peek] { return peek.refresh(); });
    return false;
  }, false);

  // Files dropped on the composer (the chat screen forwards drops on the conversation).
  std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry("text/uri-list")};
  // With DEST_DEFAULT_ALL GTK checks the target, asks for the data and finishes the drag itself,
  // so the handler below only reads the data and must not finish the drag a second time.
  drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
  signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, const Gtk::SelectionData& data, guint, guint) {
        handleUriListDrop(data.get_data_as_string());
      });

  scope_.listen(airplaneModeProvider, [this](const bool*, const bool&) { refreshHint(); });
  scope_.listen(mediaUploadQueueProvider, [this](const auto*, const auto&) { refreshQueued(); });
  // The bot check reads the users list, which may arrive after the composer.
  scope_.listen(usersProvider, [this](const auto*, const auto&) {
    // refreshPanels() dereferences the toolbar and the attach panel, which exist from the first
    // applyLayout() on. A notice that comes earlier can be dropped, as the constructor refreshes
    // everything later.
    if (formatToolbar_) refreshPanels();
  });
  // The compact layout's format button follows its preference; its panel closes with it.
  scope_.listen(composerFormatButtonEnabledProvider, [this](const bool*, const bool& on) {
    // Only the compact layout closes the panel: the expanded one shows the format button whatever
    // the preference says.
    if (!on && !expandedLayout() && panel_ == Panel::format) closePanel();
    if (formatToolbar_) refreshPanels();
  });
  // Only a real change from true to false starts the waiting reconnect. A first notice, where
  // `before` is null, and a repeated false do not count.
  scope_.listen(cannotSendProvider, [this](const bool* before, const bool& now) {
    refreshHint();
    // A keyboard reconnect that waited for the connection runs now.
    if (before && *before && !now && reconnectPending_ && !expandedLayout()) reconnectComposerKeyboard();
  });
  // The keyboard's room changed: the slot measures it on the next frame.
  scope_.listen(keyboardViewInsetProvider, [this](const double*, const double&) {
    if (!expandedLayout()) scheduleMetricsTick();
  });
  if (inUbuntuTouchSession()) {
    // Both callbacks capture this view and are registered under it as the owner, which lets the
    // destructor take them back with one clearOwner() call.
    VantrelComposerBridge::setEmojiAccessory(this, [this] { openInAppEmojiAccessory(); });
    VantrelComposerBridge::setSend(this, [this]() -> platform::Task<void> { return controller_->sendText(); });
  }
  // Taps on the field: the compact layout's keyboard steps (the field's own handling stays).
  fieldTap_ = Gtk::GestureMultiPress::create(field_.textView());
  // In the capture phase the gesture sees the press before the text view's own gestures, which
  // could claim it and leave nothing for a later phase.
  fieldTap_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  fieldTap_->signal_released().connect([this](int, double, double) {
    // After the field's own press handling (focus, cursor).
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(life_.token())] {
      if (!alive.expired()) onFieldTap();
    });
  });
  scope_.listen(composerImageButtonModeProvider,
                [this](const ComposerImageButtonMode*, const ComposerImageButtonMode&) { refreshImageButton(); });
  scope_.listen(composerClipboardPeekProvider,
                [this](const ComposerClipboardOffer*, const ComposerClipboardOffer&) { refreshClipboard(); });
  // The emoji drawer stands where the built-in keyboard would: it follows that keyboard's look.
  scope_.listen(inAppKeyboardAppearanceProvider,
                [this](const InAppKeyboardAppearance*, const InAppKeyboardAppearance&) { applyEmojiKeyboardLook(); });
  scope_.listen(inAppKeyboardSizeProvider,
                [this](const InAppKeyboardSize*, const InAppKeyboardSize&) { applyEmojiKeyboardLook(); });
  scope_.listen(inAppKeyboardBorderSettingsProvider,
                [this](const InAppKeyboardBorderSettings*, const InAppKeyboardBorderSettings&) { applyEmojiKeyboardLook(); });
  // The composer has no parent yet and so counts as expanded: the first build is the expanded one,
  // also on a phone. The size handler below corrects it once the composer stands in a window.
  applyLayout();
  // This has to come before the no_show_all flags: show_all() skips a flagged widget with
  // everything in it, and a later set_visible(true) would then show a button without its image or
  // a banner without its texts.
  show_all();
  // What the refreshes show and hide stays so when a parent shows everything (a page's show_all).
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&editBanner_, &mentionScroll_, &emoji_, &sticker_, &mic_,
                                                           &send_, &clipboard_, &queued_, &format_})
    w->set_no_show_all(true);
  signal_size_allocate().connect([this](Gtk::Allocation&) {
    // A resize brings many allocations. While one rebuild waits in the idle queue no other is
    // added, and none is added while the controls already fit the layout.
    if (layoutQueued_ || builtExpanded_ == expandedLayout()) return;
    // Not while GTK lays out: the rebuild changes the widget tree.
    layoutQueued_ = true;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(life_.token())] {
      if (alive.expired()) return;
      // Cleared before the rebuild, so that an allocation caused by it can queue the next check.
      // applyLayout() measures again: if the window has gone back to its old width meanwhile, it
      // does nothing.
      layoutQueued_ = false;
      applyLayout();
    });
  });
  refreshHint();
  refreshImageButton();
  refreshPanels();
  refreshMentions();
  refreshBanners();
  refreshClipboard();
  watchQueued();
  // Started only now that the widgets, the listeners and the first state are in place, so whatever
  // the controller reports to its host finds them ready.
  controller_->start();
  // The first look at the clipboard, for something copied before the composer was opened. The
  // result arrives through the listener above, which shows or hides the chip.
  auto& peek = platform::state::notifierOf(container_, composerClipboardPeekProvider);
  tasks_.spawn([&peek] { return peek.refresh(); });
}

// The order matters. The bridge lets go of its owner first and the keyboard gets its place back;
// then go the panels whose callbacks capture `this`. The controller goes last but still inside the
// body: left to the members' own destruction it would outlive tasks_, life_ and the watch scopes,
// which are declared after it.
ComposerView::~ComposerView() {
  VantrelComposerBridge::clearOwner(this);
  setInAppKeyboardReplaced(false);
  slot_.onDispose();
  // Its actions reach into this composer.
  camera_.reset();
  flyout_.reset();
  card_.reset();
  galleryPanel_.reset();
  devicePanel_.reset();
  emojiPanel_.reset();
  stickerPanel_.reset();
  // The controller saves the draft from the field, which is still here.
  controller_.reset();
}

// Does nothing when the controls already fit, so it may be called at any time outside GTK's own
// layout pass. Toolbar and attach panel take their layout in the constructor, which is why a
// change replaces them. panel_ survives the change, so an open attach panel comes back open in its
// new form.
void ComposerView::applyLayout() {
  const bool expanded = expandedLayout();
  if (builtExpanded_ == expanded) return;
  const bool first = !builtExpanded_;
  builtExpanded_ = expanded;
  // The old widgets leave the box before the assignments below destroy them.
  if (formatToolbar_) panels_.remove(*formatToolbar_);
  if (attachPanel_) panels_.remove(*attachPanel_);
  formatToolbar_ = std::make_unique<ComposerFormatToolbar>([this](ChatFormatKind k) { controller_->applyFormat(k); },
                                                           !expanded);
  attachPanel_ = std::make_unique<ComposerAttachPanel>(!expanded, attachActions_);
  panels_.pack_start(*formatToolbar_, Gtk::PACK_SHRINK);
  panels_.pack_start(*attachPanel_, Gtk::PACK_SHRINK);
  // The contents are shown once here and the widget itself is flagged afterwards, so that from
  // then on only refreshPanels() decides whether it is seen.
  formatToolbar_->show_all();
  attachPanel_->show_all();
  formatToolbar_->set_no_show_all(true);
  attachPanel_->set_no_show_all(true);
  field_.formatShortcuts = expanded;
  // The constructor makes the first refreshes itself, after show_all(), which would undo any
  // hiding done here.
  if (first) return;
  // The pickers above the row live only in the expanded layout (the accessory zone below it
  // takes them on a phone with the built-in keyboard).
  if (!expanded && !usesInAppAccessory() && (panel_ == Panel::emoji || panel_ == Panel::stickers)) panel_ = Panel::none;
  refreshPanels();
  refreshBanners();
}

// Measures the window, not the composer, and reads the layout preference at each call. For a short
// time after a resize the answer can therefore differ from builtExpanded_, until the queued
// applyLayout() has run.
bool ComposerView::expandedLayout() const {
  // Detached from a window the composer counts as expanded.
  auto* top = dynamic_cast<const Gtk::Window*>(get_toplevel());
  if (!top) return true;
  int width = 0, height = 0;
  top->get_size(width, height);
  return isExpandedLayout(width, container_.read(appLayoutPreferenceProvider));
}

void ComposerView::buildInputRow() {
  row_.set_margin_start(4);
  row_.set_margin_end(4);
  row_.set_margin_bottom(4);
  iconButton(attach_, "list-add-symbolic", pick("Attach", "Csatolás"));
  attach_.signal_clicked().connect([this] {
    // The button opens the attach panel only when nothing is open. With any other panel open, the
    // format toolbar for example, it shows a cross and the click closes that panel.
    if (panel_ == Panel::none) {
      // The same panel object is used again at each opening until the layout changes, so what the
      // last visit left in it is reset first.
      attachPanel_->reset();
      togglePanel(Panel::attach);
    } else {
      closePanel();
    }
  });
  iconButton(emoji_, "face-smile-symbolic", pick("Animated emoji", "Animált emoji"));
  emoji_.signal_clicked().connect([this] { toggleEmojiPanel(); });
  iconButton(format_, "format-text-bold-symbolic", pick("Text formatting", "Szövegformázás"));
  format_.signal_clicked().connect([this] {
    if (panel_ == Panel::format) {
      closePanel();
    } else {
      panel_ = Panel::format;
      refreshPanels();
      // The toolbar works on the text of the field, so the focus goes back there from the button
      // that was clicked.
      field_.requestFocus();
    }
  });
  // The tooltip depends on what was copied, so refreshClipboard() sets it.
  iconButton(clipboard_, "edit-paste-symbolic", "", false);
  clipboard_.signal_clicked().connect([this] { onClipboardChipTap(); });
  iconButton(sticker_, "face-cool-symbolic", pick("Stickers", "Matricák"), false);
  sticker_.signal_clicked().connect([this] { toggleStickerPanel(); });
  iconButton(image_, "image-x-generic-symbolic", pick("Photos", "Fotók"));
  image_.signal_clicked().connect([this] { onImageButtonTap(); });
  iconButton(mic_, "audio-input-microphone-symbolic", pick("Voice message", "Hangüzenet"));
  mic_.signal_clicked().connect([this] {
    if (actions_.voice) actions_.voice();
  });
  iconButton(send_, "go-up-symbolic", pick("Send", "Küldés"));
  send_.get_style_context()->add_class("composer-send");
  send_.set_always_show_image(true);
  // Its press leaves the focus in the field: taking it would close a phone's keyboard at every send.
  send_.set_focus_on_click(false);
  send_.signal_clicked().connect([this] {
    // Reads and clears the flag in one step: the click that ends a long press is dropped, and the
    // next click sends as usual.
    if (std::exchange(sendLongPressed_, false)) return;
    // The send is not awaited here: the field gets the focus back while the message is still on
    // its way.
    tasks_.spawn([this] { return controller_->sendText(); });
    resumeTypingAfterSend();
  });
  sendLongPress_ = Gtk::GestureLongPress::create(send_);
  sendLongPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  sendLongPress_->signal_pressed().connect([this](double, double) {
    // Returns before the flag is set; otherwise it would stay set and swallow a later, ordinary
    // click.
    if (!send_.get_sensitive() || controller_->busy()) return;
    sendLongPressed_ = true;
    // The effect sheet takes the focus while it is open: the typing resumes once it has answered.
    tasks_.spawn([this]() -> platform::Task<void> {
      auto send = controller_->sendTextWithEffect();
      co_await std::move(send);
      resumeTypingAfterSend();
    });
  });
  row_.pack_start(attach_, Gtk::PACK_SHRINK);
  row_.pack_start(emoji_, Gtk::PACK_SHRINK);
  row_.pack_start(format_, Gtk::PACK_SHRINK);
  row_.pack_start(field_, Gtk::PACK_EXPAND_WIDGET);
  row_.pack_start(image_, Gtk::PACK_SHRINK);
  row_.pack_start(mic_, Gtk::PACK_SHRINK);
  row_.pack_start(clipboard_, Gtk::PACK_SHRINK);
  row_.pack_start(sticker_, Gtk::PACK_SHRINK);
  row_.pack_start(send_, Gtk::PACK_SHRINK);
}

void ComposerView::resumeTypingAfterSend() {
  // The format toolbar stays: it is part of the typing.
  if (panel_ != Panel::none && panel_ != Panel::format) closePanel();
  field_.requestFocus();
}

void ComposerView::refreshHint() {
  field_.setHint(ComposerTexts::hint(container_.read(airplaneModeProvider), container_.read(cannotSendProvider)));
}

// One value stands for all panels, so opening one closes the other. Asking for attach while emoji
// is open leads straight to attach; asking for attach again leads to none.
void ComposerView::togglePanel(Panel p) {
  panel_ = panel_ == p ? Panel::none : p;
  refreshPanels();
  syncInAppKeyboardReplacedWithPanel();
}

// Null when the attach panel has no strip or one of another type. Do not keep the pointer:
// applyLayout() replaces the attach panel, and the strip with it.
ComposerRecentGalleryFlyout* ComposerView::deviceRecentGallery() {
  return dynamic_cast<ComposerRecentGalleryFlyout*>(attachPanel_->strip());
}

// Also gives the keyboard its place back and, in the compact layout, clears the slot. The refresh
// comes last because it reads panel_.
void ComposerView::closePanel() {
  setInAppKeyboardReplaced(false);
  panel_ = Panel::none;
  if (!expandedLayout()) slot_.clearPanel();
  refreshPanels();
}

bool ComposerView::handleSystemBack() {
  if (panel_ == Panel::none) return false;
  closePanel();
  return true;
}

// Goes further than closePanel(): a tap on the conversation ends the typing, so the keyboard is
// dismissed and the field loses the focus too. With no panel open it changes nothing, the focus
// included.
void ComposerView::dismissAccessoryPanelsOnChatTap() {
  if (panel_ == Panel::none) return;
  setInAppKeyboardReplaced(false);
  VantrelComposerBridge::requestDismissKeyboardHost();
  // The focus is taken away only if the field has it; another widget of the window keeps its own.
  if (field_.textView().has_focus())
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
  panel_ = Panel::none;
  if (!expandedLayout()) slot_.clearPanel();
  refreshPanels();
}

void ComposerView::insertEmoji(const AnimatedEmojiRef& emoji) {
  const auto ch = EmojiCatalog::unicodeCharForId(emoji.id);
  // Over a selection the emoji goes after it: the selected text stays.
  ComposerTextValue at = field_.value();
  if (at.base >= 0 && at.extent >= 0 && at.base != at.extent) {
    // A selection can run backwards, so the larger offset is its end. With "hello" selected from 4
    // back to 1 the cursor goes to 4, and the emoji lands between "hell" and "o".
    const int end = std::max(at.base, at.extent);
    field_.setValue({at.text, end, end});
  }
  controller_->insertTextAtCursor(ch ? *ch : EmojiCatalog::tokenFor(emoji.id));
  // The emoji is already in the text, so a history that cannot be written is only logged and the
  // pick still counts.
  try {
    platform::state::notifierOf(container_, emojiHistoryProvider).record(emoji);
  } catch (const std::exception& e) {
    g_debug("emoji history: %s", e.what());
  }
}

// The history gets the sticker before the send starts, so it lists the sticker even if the send
// fails. The task holds its own copy, because the caller's reference need not last as long as the
// send.
void ComposerView::sendSticker(const StickerRef& sticker) {
  try {
    platform::state::notifierOf(container_, stickerHistoryProvider).record(sticker);
  } catch (const std::exception& e) {
    g_debug("sticker history: %s", e.what());
  }
  tasks_.spawn([this, sticker] { return controller_->sendPayloadQuick(stickerPayload(sticker, std::nullopt)); });
}

void ComposerView::sendStickerWithEffect(const StickerRef& sticker) {
  tasks_.spawn([this, sticker]() -> platform::Task<void> {
    auto pick = pickBubbleEffect();
    const std::optional<std::string> effect = co_await std::move(pick);
    // A cancelled effect sheet cancels the sticker too: nothing is sent, and the history is
    // written only after this line.
    if (!effect) co_return;
    try {
      platform::state::notifierOf(container_, stickerHistoryProvider).record(sticker);
    } catch (const std::exception& e) {
      g_debug("sticker history: %s", e.what());
    }
    auto send = controller_->sendPayloadQuick(stickerPayload(sticker, effect));
    co_await std::move(send);
  });
}

// The sheet yields an enum value while the payload carries the effect's wire name, so the
// conversion is made here for both users, the controller and sendStickerWithEffect(). None means
// that the user cancelled.
platform::Task<std::optional<std::string>> ComposerView::pickBubbleEffect() {
  auto sheet = showBubbleEffectPicker(this);
  const std::optional<BubbleEffect> chosen = co_await std::move(sheet);
  if (!chosen) co_return std::nullopt;
  co_return std::string(bubbleEffectWireName(*chosen));
}

// Works everything out anew from panel_, the layout, the preferences and the text of the field.
// Callers change that state first and then call this; a visibility set directly elsewhere lasts
// only until the next refresh.
void ComposerView::refreshPanels() {
  const bool expanded = expandedLayout();
  refreshPickers();
  // Both conditions are needed: after a change to the compact layout panel_ can still be `format`
  // while the preference hides the button, and the toolbar must not stand there without it.
  formatToolbar_->set_visible(panel_ == Panel::format && formatButtonShown());
  attachPanel_->set_visible(panel_ == Panel::attach);
  attach_.set_image_from_icon_name(panel_ == Panel::none ? "list-add-symbolic" : "window-close-symbolic");
  attach_.set_tooltip_text(panel_ == Panel::none ? pick("Attach", "Csatolás") : pick("Close", "Bezárás"));
  emoji_.set_visible(expanded);
  format_.set_visible(expanded || container_.read(composerFormatButtonEnabledProvider));
  // On a phone the sticker toggle sits in the field only while it is empty and nothing is edited.
  const bool editing = controller_ && controller_->editing();
  sticker_.set_visible(expanded || (usesInAppAccessory() && field_.value().text.empty() && !editing));
  sticker_.set_tooltip_text(panel_ == Panel::stickers ? "Show keyboard" : pick("Stickers", "Matricák"));
  // No voice messages to a bot.
  mic_.set_visible(static_cast<bool>(actions_.voice) && !controller_->isBotDirectChat());
  // No space below the row while the recent gallery is open.
  row_.set_margin_bottom(panel_ == Panel::recentGallery ? 0 : 4);
  refreshImageButton();
}

void ComposerView::refreshMentions() {
  const auto users = controller_->mentionSuggestions();
  // The chips are made with new and are not managed, so mentionChips_ owns them: each is taken out
  // of the strip and then deleted. Leaving out the delete would leak a row of buttons at every
  // change of the text.
  for (auto* c : mentionChips_) mentionStrip_.remove(*c);
  for (auto* c : mentionChips_) delete c;
  mentionChips_.clear();
  for (const auto& u : users) {
    auto* chip = new Gtk::Button(u.displayName);
    chip->set_image_from_icon_name(u.isBot ? "applications-science-symbolic" : "avatar-default-symbolic");
    // Without this GTK may leave out the icon beside a label, depending on the desktop's setting
    // for button images.
    chip->set_always_show_image(true);
    chip->signal_clicked().connect([this, u] {
      // The chip goes with the rebuild the mention causes; let its click finish first.
      Glib::signal_idle().connect_once([this, u] { controller_->applyMention(u); }, Glib::PRIORITY_HIGH_IDLE);
    });
    mentionStrip_.pack_start(*chip, Gtk::PACK_SHRINK);
    mentionChips_.push_back(chip);
  }
  mentionStrip_.show_all();
  mentionScroll_.set_visible(!users.empty());
}

Gtk::Widget* ComposerView::replyBanner() { return replyBanner_.get(); }

void ComposerView::refreshBanners() {
  const auto& in = controller_->inputs();
  const std::string replyId = in.replyTarget ? in.replyTarget->id : std::string();
  // changed() comes here at each edit, so the banner is rebuilt only when another message is the
  // target. The comparison is by id alone: new contents under the same id leave the banner as it
  // is.
  if (replyId != replyBannerFor_) {
    if (replyBanner_) remove(*replyBanner_);
    replyBanner_.reset();
    replyBannerFor_ = replyId;
    if (in.replyTarget) {
      replyBanner_ = std::make_unique<ComposerReplyBanner>(container_, *in.replyTarget, [this] {
        if (actions_.cancelReply) actions_.cancelReply();
      });
      pack_start(*replyBanner_, Gtk::PACK_SHRINK);
      // pack_start() puts the banner last, below the input row. Position 2 moves it behind the
      // panels (0) and the queued chip (1), above the mentions.
      reorder_child(*replyBanner_, 2);
    }
  }
  editBanner_.set_visible(in.editTarget.has_value());
  editText_.set_text(in.editTarget ? in.editTarget->text.value_or("") : "");
  refreshSendButton();
}

// Compact only: shown while there is text or an edit, and while a send is in flight with its
// loader in place of the arrow.
void ComposerView::refreshSendButton() {
  const bool busy = controller_->busy();
  send_.set_sensitive(!busy);
  // The button's image itself records which state is shown, so repeated refreshes during a send do
  // not start the spinner again. The spinner is a member, not a managed widget, and is there again
  // for the next send.
  if (busy && send_.get_image() != &sendSpinner_) {
    send_.set_image(sendSpinner_);
    sendSpinner_.show();
    sendSpinner_.start();
  } else if (!busy && send_.get_image() == &sendSpinner_) {
    sendSpinner_.stop();
    send_.set_image_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_BUTTON);
  }
  send_.set_visible(!expandedLayout() &&
                    (busy || !composer_text::trimmed(field_.value().text).empty() || controller_->editing()));
}

bool ComposerView::formatButtonShown() const {
  return expandedLayout() || container_.read(composerFormatButtonEnabledProvider);
}

void ComposerView::watchQueued() {
  const std::string& id = controller_->inputs().conversationId;
  // queuedFor_ starts empty, so an empty id must not pass for one that is already watched: the
  // chip would miss its first refresh.
  if (id == queuedFor_ && !id.empty()) return;
  queuedFor_ = id;
  // The watch on the previous conversation ends before the new one begins. It has a scope of its
  // own because clearing scope_ would end the composer's other listeners as well.
  queuedScope_.clear();
  queuedScope_.listen(outboxCountProvider(id), [this](const auto*, const auto&) { refreshQueued(); });
  refreshQueued();
}

void ComposerView::refreshQueued() {
  const std::string& id = controller_->inputs().conversationId;
  const auto& outbox = container_.read(outboxCountProvider(id));
  // Until the outbox count has been loaded, or when it failed, the stored number counts as 0 and
  // the chip relies on the upload queue alone.
  const int stored = outbox.hasValue() ? static_cast<int>(outbox.value()) : 0;
  const int count = visibleComposerOutboxCount(id, container_.read(mediaUploadQueueProvider), stored);
  queuedText_.set_text(count > 0 ? ComposerTexts::queued(count) : std::string());
  queued_.set_visible(count > 0);
}

void ComposerView::refreshClipboard() {
  const auto& offer = container_.read(composerClipboardPeekProvider);
  clipboard_.set_visible(offer.kind != ComposerClipboardKind::none);
  clipboard_.set_tooltip_text(offer.kind == ComposerClipboardKind::image ? "Send copied image" : "Paste link");
}

void ComposerView::onClipboardChipTap() {
  auto& peek = platform::state::notifierOf(container_, composerClipboardPeekProvider);
  // A copy, because kind and url are read after markUsed(), which may change the notifier's state.
  const ComposerClipboardOffer offer = peek.state();
  if (offer.kind == ComposerClipboardKind::none) return;
  peek.markUsed();
  if (offer.kind == ComposerClipboardKind::url) {
    if (!offer.url.empty()) controller_->insertTextAtCursor(offer.url);
    return;
  }
  // A copied picture becomes the chat's quick offer (videos are not offered).
  tasks_.spawn([this]() -> platform::Task<void> {
    auto read = GtkClipboardSource::readMedia();
    // The read is tied to life_: the lines after it use the container through this view, which may
    // be closed while the clipboard is still being read.
    auto item = co_await platform::guarded(life_, std::move(read));
    if (!item || item->isVideo || composerMediaTypeOfPath(item->path) != "image") co_return;
    platform::state::notifierOf(container_, mediaQuickOfferProvider).showClipboardImage(item->displayName, item->path);
  });
}

void ComposerView::setInputs(ComposerInputs inputs) {
  // The controller comes first, since the refreshes below read the conversation and the targets
  // from its inputs.
  controller_->updateInputs(std::move(inputs));
  watchQueued();
  refreshBanners();
  refreshPanels();
}

platform::Task<void> ComposerView::sendPresetText(std::string text) {
  auto t = controller_->sendPresetText(std::move(text));
  co_await std::move(t);
}

// ---- ComposerHost ----------------------------------------------------------------------

void ComposerView::changed() {
  refreshMentions();
  refreshBanners();
  // The sticker toggle follows the field (not before the controls exist).
  if (formatToolbar_) refreshPanels();
}

void ComposerView::sent() {
  if (actions_.sent) actions_.sent();
}

void ComposerView::cancelEdit() {
  if (actions_.cancelEdit) actions_.cancelEdit();
}

void ComposerView::showSendError(const std::string& text) { AppToast::error(this, text, true); }

void ComposerView::showInfo(const std::string& text) { AppToast::info(this, text, true); }

// The texts are taken by value: the coroutine's frame keeps them while the dialog is open, when
// the caller's strings may be gone.
platform::Task<bool> ComposerView::confirm(std::string title, std::string confirmLabel, std::string message) {
  auto ask = showAppConfirmDialog(this, title, confirmLabel, message, pick("Cancel", "Mégse"), true);
  auto answer = co_await std::move(ask);
  // A dialog closed without an answer counts as a no.
  co_return answer.value_or(false);
}

platform::Task<void> ComposerView::showSlashHelp() {
  auto sheet = showComposerPickerSheet(this, &buildComposerSlashHelpSheet);
  co_await std::move(sheet);
}

platform::Task<void> ComposerView::openSettings() {
  // When the route has no page the task simply ends; the caller is not told.
  if (auto page = pageForRoute("settings")) {
    auto push = pushAppPage(appNavigator(), *page);
    co_await std::move(push);
  }
}

platform::Task<void> ComposerView::signOut() {
  auto& session = platform::state::notifierOf(container_, sessionProvider);
  auto t = session.logout();
  // Nothing of this view is used after the wait, because signing out may close the screen the
  // composer is on.
  co_await std::move(t);
}

void ComposerView::popToFirstRoute() { popToHome(appNavigator()); }

void ComposerView::quitApp() {
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->close();
  // This call does not return and does not unwind the stack, so no code after it runs, in the
  // callers either.
  std::exit(0);
}


}  // namespace vantrel
