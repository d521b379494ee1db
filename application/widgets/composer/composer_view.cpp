#include "application/widgets/composer/composer_view.h"

#include <glibmm/main.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <any>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/composer/composer_texts.h"
#include "application/core/chat/composer/geoclue_location.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/chat/composer/rich_clipboard.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/people_rules.h"
#include "application/core/pets/live_location_service.h"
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
#include "application/services/camera/camera_devices.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/camera/talvo_camera_screen.h"
#include "application/widgets/composer/composer_attach_panel.h"
#include "application/widgets/composer/composer_format_toolbar.h"
#include "application/widgets/composer/composer_media_preview.h"
#include "application/widgets/composer/composer_reply_banner.h"
#include "application/widgets/composer/gtk_clipboard_source.h"
#include "application/widgets/media/media_bank_recent_strip.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji/emoji_history.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/gallery/ut_composer_recent_gallery_flyout.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/gallery/ut_recent_gallery_strip.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/core/media/media_file_types.h"
#include "application/core/upload/upload_video_prepare.h"
#include "platform/async/delay.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

void iconButton(Gtk::Button& b, const char* icon, const std::string& tooltip, bool focusable = true) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_tooltip_text(tooltip);
  b.set_size_request(40, 40);
  b.set_valign(Gtk::ALIGN_END);
  b.set_can_focus(focusable);
}

// The recent gallery's floating card above the input row: a raised panel with round corners.
class RecentGalleryCard : public Gtk::Box {
 public:
  static constexpr int kRadius = 16, kShadow = 12;
  explicit RecentGalleryCard(Gtk::Widget& content) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    get_style_context()->add_class("composer-recent-gallery-card");
    set_app_paintable(true);
    set_margin_start(8);
    set_margin_end(8);
    set_margin_top(8);
    set_margin_bottom(4);
    pack_start(content, Gtk::PACK_EXPAND_WIDGET);
  }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Box::on_size_allocate(allocation);
    extendClip(*this, allocation, kShadow);  // the shadow lies outside the card
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    paintSoftShadow(cr, 0, 0, w, h, kRadius, rgba(0x33000000), 3, 10);
    cr->save();
    roundedRectPath(cr, 0, 0, w, h, kRadius);
    cr->clip();
    setSource(cr, ChatWallpaperChrome::panelFill(*this, rgba(0xFFF2F2F7)));
    cr->paint();
    Gtk::Box::on_draw(cr);
    cr->restore();
    return true;
  }
};

platform::Task<void> ignoreResult(platform::Task<bool> task) { co_await std::move(task); }

bool keyboardReplacing(ComposerView::Panel p) {
  using P = ComposerView::Panel;
  return p == P::stickers || p == P::emoji || p == P::recentGallery || p == P::gallery;
}

}  // namespace

ComposerView::ComposerView(platform::state::ProviderContainer& container, ComposerInputs inputs,
                           ComposerViewActions actions, ComposerSendFn send)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), container_(container), actions_(std::move(actions)), scope_(container) {
  get_style_context()->add_class("composer");
  if (!composerClipboardSource()) setComposerClipboardSource(std::make_shared<GtkClipboardSource>());
  ComposerHost& host = *this;
  controller_ = std::make_unique<ComposerController>(container_, std::move(inputs), field_, host, std::move(send));

  attachActions_.photos = [this] {
    // On a phone the whole gallery opens in the keyboard's place.
    if (inUbuntuTouchSession() && !expandedLayout()) openFullGalleryPanel();
    else attach([this] { return pickFromGallery(); });
  };
  attachActions_.file = [this] { attach([this] { return pickFile(); }); };
  attachActions_.location = [this] { attach([this] { return shareLocation(); }); };
  attachActions_.liveLocation = [this] { attach([this] { return shareLiveLocation(); }); };
  attachActions_.contact = [this] { attach([this] { return shareContact(); }); };
  attachActions_.mediaBankStrip = [this]() -> Gtk::Widget* {
    return Gtk::make_managed<MediaBankRecentStrip>(container_, [this](const MediaBankItem& item) { sendFromBank(item); });
  };
  if (inUbuntuTouchSession())
    attachActions_.galleryStrip = [this]() -> Gtk::Widget* {
      return Gtk::make_managed<UtRecentGalleryStrip>(
          [this](UtGalleryItem item) { return ignoreResult(previewUtGalleryItem(std::move(item))); });
    };
  pack_start(panels_, Gtk::PACK_SHRINK);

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
  accessory_.set_no_show_all(true);
  pack_start(accessory_, Gtk::PACK_SHRINK);

  field_.onChanged = [this] { controller_->onFieldChanged(); };
  field_.onEnter = [this](ComposerController::EnterKind k) { controller_->onEnter(k); };
  field_.onFormat = [this](ChatFormatKind k) { controller_->applyFormat(k); };
  field_.onPaste = [this] { tasks_.spawn([this] { return handleClipboardPaste(); }); };
  field_.textView().signal_focus_in_event().connect([this](GdkEventFocus*) {
    auto& peek = platform::state::notifierOf(container_, composerClipboardPeekProvider);
    tasks_.spawn([&peek] { return peek.refresh(); });
    return false;
  }, false);

  // Files dropped on the composer (the chat screen forwards drops on the conversation).
  std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry("text/uri-list")};
  drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
  signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, const Gtk::SelectionData& data, guint, guint) {
        handleUriListDrop(data.get_data_as_string());
      });

  scope_.listen(airplaneModeProvider, [this](const bool*, const bool&) { refreshHint(); });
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
    VantrelComposerBridge::setEmojiAccessory(this, [this] { openInAppEmojiAccessory(); });
    VantrelComposerBridge::setSend(this, [this]() -> platform::Task<void> { return controller_->sendText(); });
  }
  // Taps on the field: the compact layout's keyboard steps (the field's own handling stays).
  fieldTap_ = Gtk::GestureMultiPress::create(field_.textView());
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
  applyLayout();
  show_all();
  // What the refreshes show and hide stays so when a parent shows everything (a page's show_all).
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&editBanner_, &mentionScroll_, &emoji_, &sticker_, &mic_,
                                                           &send_, &clipboard_})
    w->set_no_show_all(true);
  signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (layoutQueued_ || builtExpanded_ == expandedLayout()) return;
    // Not while GTK lays out: the rebuild changes the widget tree.
    layoutQueued_ = true;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(life_.token())] {
      if (alive.expired()) return;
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
  controller_->start();
  auto& peek = platform::state::notifierOf(container_, composerClipboardPeekProvider);
  tasks_.spawn([&peek] { return peek.refresh(); });
}

ComposerView::~ComposerView() {
  VantrelComposerBridge::clearOwner(this);
  setInAppKeyboardReplaced(false);
  slot_.onDispose();
  // Its actions reach into this composer.
  camera_.reset();
  flyout_.reset();
  card_.reset();
  galleryPanel_.reset();
  emojiPanel_.reset();
  stickerPanel_.reset();
  // The controller saves the draft from the field, which is still here.
  controller_.reset();
}

void ComposerView::applyLayout() {
  const bool expanded = expandedLayout();
  if (builtExpanded_ == expanded) return;
  const bool first = !builtExpanded_;
  builtExpanded_ = expanded;
  if (formatToolbar_) panels_.remove(*formatToolbar_);
  if (attachPanel_) panels_.remove(*attachPanel_);
  formatToolbar_ = std::make_unique<ComposerFormatToolbar>([this](ChatFormatKind k) { controller_->applyFormat(k); },
                                                           !expanded);
  attachPanel_ = std::make_unique<ComposerAttachPanel>(!expanded, attachActions_);
  panels_.pack_start(*formatToolbar_, Gtk::PACK_SHRINK);
  panels_.pack_start(*attachPanel_, Gtk::PACK_SHRINK);
  formatToolbar_->show_all();
  attachPanel_->show_all();
  formatToolbar_->set_no_show_all(true);
  attachPanel_->set_no_show_all(true);
  field_.formatShortcuts = expanded;
  if (first) return;
  // The pickers above the row live only in the expanded layout (the accessory zone below it
  // takes them on a phone with the built-in keyboard).
  if (!expanded && !usesInAppAccessory() && (panel_ == Panel::emoji || panel_ == Panel::stickers)) panel_ = Panel::none;
  refreshPanels();
  refreshBanners();
}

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
    if (panel_ == Panel::none) {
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
      field_.requestFocus();
    }
  });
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
  send_.signal_clicked().connect([this] {
    if (std::exchange(sendLongPressed_, false)) return;
    tasks_.spawn([this] { return controller_->sendText(); });
  });
  sendLongPress_ = Gtk::GestureLongPress::create(send_);
  sendLongPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  sendLongPress_->signal_pressed().connect([this](double, double) {
    if (!send_.get_sensitive() || controller_->busy()) return;
    sendLongPressed_ = true;
    tasks_.spawn([this] { return controller_->sendTextWithEffect(); });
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

void ComposerView::refreshHint() {
  field_.setHint(ComposerTexts::hint(container_.read(airplaneModeProvider), container_.read(cannotSendProvider)));
}

void ComposerView::togglePanel(Panel p) {
  panel_ = panel_ == p ? Panel::none : p;
  refreshPanels();
  syncInAppKeyboardReplacedWithPanel();
}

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

void ComposerView::dismissAccessoryPanelsOnChatTap() {
  if (panel_ == Panel::none) return;
  setInAppKeyboardReplaced(false);
  VantrelComposerBridge::requestDismissKeyboardHost();
  if (field_.textView().has_focus())
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
  panel_ = Panel::none;
  if (!expandedLayout()) slot_.clearPanel();
  refreshPanels();
}

bool ComposerView::inUbuntuTouchSession() const { return isUbuntuTouchSession(); }

// While a panel stands in the keyboard's place the keyboard host shows no keyboard of its own.
void ComposerView::setInAppKeyboardReplaced(bool replaced) {
  if (!inUbuntuTouchSession()) return;
  try {
    platform::state::notifierOf(container_, inAppComposerReplacesKeyboardProvider).setReplaces(replaced);
  } catch (const std::exception& e) {
    g_debug("Composer: keyboard flag not set: %s", e.what());  // the container is going away
  }
}

void ComposerView::syncInAppKeyboardReplacedWithPanel() { setInAppKeyboardReplaced(keyboardReplacing(panel_)); }

bool ComposerView::usesInAppAccessory() const { return usesVantrelInAppKeyboard() && !expandedLayout(); }

void ComposerView::toggleEmojiPanel() {
  if (!expandedLayout()) {
    // The compact layout has no emoji button of its own: only the built-in keyboard's key.
    if (!usesInAppAccessory()) return;
    if (panel_ == Panel::emoji) closeInAppAccessoryToKeyboard();
    else openInAppAccessory(Panel::emoji);
    return;
  }
  togglePanel(Panel::emoji);
}

void ComposerView::toggleStickerPanel() {
  if (!usesInAppAccessory()) {
    togglePanel(Panel::stickers);
    return;
  }
  if (panel_ == Panel::stickers) closeInAppAccessoryToKeyboard();
  else openInAppAccessory(Panel::stickers);
}

void ComposerView::openInAppEmojiAccessory() {
  if (usesInAppAccessory() && field_.textView().is_focus()) openInAppAccessory(Panel::emoji);
}

// The drawer stands where the keyboard was: the field lets go of the focus (the keyboard goes
// down with it); the text buffer keeps the cursor where the emoji will go.
void ComposerView::openInAppAccessory(Panel p) {
  setInAppKeyboardReplaced(true);
  VantrelComposerBridge::requestDismissKeyboardHost();
  if (field_.textView().is_focus())
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
  panel_ = p;
  refreshPanels();
}

void ComposerView::closeInAppAccessoryToKeyboard() {
  setInAppKeyboardReplaced(false);
  panel_ = Panel::none;
  refreshPanels();
  field_.requestFocus();
}

void ComposerView::deleteBackward() {
  auto buffer = field_.textView().get_buffer();
  if (buffer->get_has_selection()) {
    buffer->erase_selection(true, true);
    return;
  }
  auto cursor = buffer->get_iter_at_mark(buffer->get_insert());
  if (!cursor.is_start()) buffer->backspace(cursor, true, true);
}

void ComposerView::refreshPickers() {
  const bool expanded = expandedLayout(), inApp = !expanded && usesVantrelInAppKeyboard();
  const bool wantEmoji = (expanded || inApp) && panel_ == Panel::emoji;
  const bool wantStickers = (expanded || inApp) && panel_ == Panel::stickers;
  // A picker made for the other place goes; the new one is made below.
  if (pickersInAccessory_ != inApp) {
    emojiPanel_.reset();
    stickerPanel_.reset();
    pickersInAccessory_ = inApp;
  }
  if (!wantEmoji && emojiPanel_) emojiPanel_.reset();
  if (!wantStickers && stickerPanel_) stickerPanel_.reset();
  Gtk::Box& host = inApp ? accessory_ : panels_;
  if (wantEmoji && !emojiPanel_) {
    EmojiPickerActions actions{.pick = [this](const AnimatedEmojiRef& e) { insertEmoji(e); }};
    if (inApp) {
      actions.keyboard = [this] { closeInAppAccessoryToKeyboard(); };
      actions.backspace = [this] { deleteBackward(); };
    }
    emojiPanel_ = std::make_unique<EmojiPickerPanel>(container_, std::move(actions), inApp);
    applyEmojiKeyboardLook();
    host.pack_start(*emojiPanel_, inApp ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    host.reorder_child(*emojiPanel_, 0);
  }
  if (wantStickers && !stickerPanel_) {
    // Above the row the effect toggle comes only while the app can send; in the keyboard's
    // place both picks are always given (a pick that cannot be sent sends nothing).
    StickerPickerActions actions{.pick = [this](const StickerRef& s) { sendSticker(s); }};
    if (inApp || !container_.read(cannotSendProvider)) {
      actions.pickWithEffect = [this](const StickerRef& s) { sendStickerWithEffect(s); };
    }
    stickerPanel_ = std::make_unique<StickerPickerPanel>(container_, std::move(actions), inApp);
    host.pack_start(*stickerPanel_, inApp ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    host.reorder_child(*stickerPanel_, 0);
  }
  refreshGalleryPanels();
  // The zone takes the keyboard's height while it holds a picker or the recent gallery.
  const bool zone = inApp && (emojiPanel_ || stickerPanel_ || (flyout_ && flyoutInAccessory_));
  if (zone) {
    int width = 0, height = 0;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->get_size(width, height);
    const int room = static_cast<int>(resolveComposerAccessoryHeight(height));
    accessory_.set_size_request(-1, room);
    if (flyout_ && flyoutInAccessory_) flyout_->setMaxHeight(room);
    if (emojiPanel_) emojiPanel_->show();
    if (stickerPanel_) stickerPanel_->show();
    if (flyout_) flyout_->show();
  }
  accessory_.set_visible(zone);
}

void ComposerView::applyEmojiKeyboardLook() {
  if (!emojiPanel_) return;
  emojiPanel_->setKeyboardLook(container_.read(inAppKeyboardAppearanceProvider), container_.read(inAppKeyboardSizeProvider),
                               container_.read(inAppKeyboardBorderSettingsProvider));
}

void ComposerView::retire(std::unique_ptr<Gtk::Widget> widget) {
  if (!widget) return;
  if (auto* parent = widget->get_parent()) parent->remove(*widget);
  widget->hide();
  Glib::signal_idle().connect_once([raw = widget.release()] { delete raw; });
}

void ComposerView::refreshGalleryPanels() {
  const bool inApp = usesInAppAccessory();
  const bool wantFlyout = panel_ == Panel::recentGallery && (inApp || inUbuntuTouchSession());
  if (flyout_ && (!wantFlyout || flyoutInAccessory_ != inApp)) {
    retire(std::move(flyout_));
    retire(std::move(card_));
  }
  if (wantFlyout && !flyout_) {
    const std::weak_ptr<void> alive = life_.token();
    UtRecentGalleryFlyoutConfig config;
    // The picks outlive the flyout (its first send closes the panel); they reach the composer
    // only while it is there.
    config.sendInBackground = [this, alive](UtGalleryItem item, std::function<void()> onQueued,
                                            bool closePanels) -> platform::Task<bool> {
      if (alive.expired()) {
        if (onQueued) onQueued();
        return platform::readyTask(false);
      }
      return sendUtGalleryItemInBackground(std::move(item), std::move(onQueued), closePanels);
    };
    config.preview = [this, alive](UtGalleryItem item, bool closePanels) -> platform::Task<bool> {
      if (alive.expired()) return platform::readyTask(false);
      return previewUtGalleryItem(std::move(item), closePanels);
    };
    config.morePhotos = [this] { openFullGalleryPanel(); };
    config.browseFiles = [this] { tasks_.spawn(browseFilesOutsidePictures()); };
    flyout_ = std::make_unique<UtComposerRecentGalleryFlyout>(std::move(config));
    flyoutInAccessory_ = inApp;
    if (inApp) {
      accessory_.pack_start(*flyout_, Gtk::PACK_EXPAND_WIDGET);
      accessory_.reorder_child(*flyout_, 0);
    } else {
      card_ = std::make_unique<RecentGalleryCard>(*flyout_);
      panels_.pack_start(*card_, Gtk::PACK_SHRINK);
      card_->show_all();
    }
  }
  const bool wantGallery = panel_ == Panel::gallery && inUbuntuTouchSession();
  if (galleryPanel_ && !wantGallery) retire(std::move(galleryPanel_));
  if (wantGallery && !galleryPanel_) {
    UtGalleryPickerPanelConfig config;
    config.open = [this](UtGalleryItem item) { return ignoreResult(previewUtGalleryItem(std::move(item))); };
    config.send = [this](std::vector<UtGalleryItem> items) -> platform::Task<void> {
      sendUtGalleryItems(std::move(items));
      return platform::readyTask();
    };
    config.sendLabel = "Send";
    config.browse = [this] { tasks_.spawn(browseFilesOutsidePictures()); };
    galleryPanel_ = std::make_unique<UtGalleryPickerPanel>(std::move(config));
    panels_.pack_start(*galleryPanel_, Gtk::PACK_SHRINK);
    galleryPanel_->show();
  }
  // Above the input row, in this order: format toolbar, recent-gallery card, gallery, attach panel.
  int at = 0;
  for (auto* child : panels_.get_children()) {
    if (child == attachPanel_.get()) break;
    if (child != card_.get() && child != galleryPanel_.get()) ++at;
  }
  if (card_) panels_.reorder_child(*card_, at++);
  if (galleryPanel_) panels_.reorder_child(*galleryPanel_, at);
}

void ComposerView::insertEmoji(const AnimatedEmojiRef& emoji) {
  const auto ch = EmojiCatalog::unicodeCharForId(emoji.id);
  controller_->insertTextAtCursor(ch ? *ch : EmojiCatalog::tokenFor(emoji.id));
  try {
    platform::state::notifierOf(container_, emojiHistoryProvider).record(emoji);
  } catch (const std::exception& e) {
    g_debug("emoji history: %s", e.what());
  }
}

void ComposerView::sendSticker(const StickerRef& sticker) {
  if (container_.read(cannotSendProvider)) return;
  try {
    platform::state::notifierOf(container_, stickerHistoryProvider).record(sticker);
  } catch (const std::exception& e) {
    g_debug("sticker history: %s", e.what());
  }
  tasks_.spawn([this, sticker] { return controller_->sendPayloadQuick(stickerPayload(sticker, std::nullopt)); });
}

void ComposerView::sendStickerWithEffect(const StickerRef& sticker) {
  if (container_.read(cannotSendProvider)) return;
  tasks_.spawn([this, sticker]() -> platform::Task<void> {
    auto pick = pickBubbleEffect();
    const std::optional<std::string> effect = co_await std::move(pick);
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

platform::Task<std::optional<std::string>> ComposerView::pickBubbleEffect() {
  auto sheet = showBubbleEffectPicker(this);
  const std::optional<BubbleEffect> chosen = co_await std::move(sheet);
  if (!chosen) co_return std::nullopt;
  co_return std::string(bubbleEffectWireName(*chosen));
}

void ComposerView::refreshPanels() {
  const bool expanded = expandedLayout();
  refreshPickers();
  formatToolbar_->set_visible(panel_ == Panel::format);
  attachPanel_->set_visible(panel_ == Panel::attach);
  attach_.set_image_from_icon_name(panel_ == Panel::none ? "list-add-symbolic" : "window-close-symbolic");
  attach_.set_tooltip_text(panel_ == Panel::none ? pick("Attach", "Csatolás") : pick("Close", "Bezárás"));
  emoji_.set_visible(expanded);
  // On a phone the sticker toggle sits in the field only while it is empty and nothing is edited.
  const bool editing = controller_ && controller_->editing();
  sticker_.set_visible(expanded || (usesInAppAccessory() && field_.value().text.empty() && !editing));
  sticker_.set_tooltip_text(panel_ == Panel::stickers ? "Show keyboard" : pick("Stickers", "Matricák"));
  mic_.set_visible(static_cast<bool>(actions_.voice));
  // No space below the row while the recent gallery is open.
  row_.set_margin_bottom(panel_ == Panel::recentGallery ? 0 : 4);
  refreshImageButton();
}

void ComposerView::refreshMentions() {
  const auto users = controller_->mentionSuggestions();
  for (auto* c : mentionChips_) mentionStrip_.remove(*c);
  for (auto* c : mentionChips_) delete c;
  mentionChips_.clear();
  for (const auto& u : users) {
    auto* chip = new Gtk::Button(u.displayName);
    chip->set_image_from_icon_name(u.isBot ? "applications-science-symbolic" : "avatar-default-symbolic");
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
  if (replyId != replyBannerFor_) {
    if (replyBanner_) remove(*replyBanner_);
    replyBanner_.reset();
    replyBannerFor_ = replyId;
    if (in.replyTarget) {
      replyBanner_ = std::make_unique<ComposerReplyBanner>(container_, *in.replyTarget, [this] {
        if (actions_.cancelReply) actions_.cancelReply();
      });
      pack_start(*replyBanner_, Gtk::PACK_SHRINK);
      reorder_child(*replyBanner_, 2);
    }
  }
  editBanner_.set_visible(in.editTarget.has_value());
  editText_.set_text(in.editTarget ? in.editTarget->text.value_or("") : "");
  const bool canSend = !controller_->busy();
  send_.set_sensitive(canSend);
  send_.set_visible(!expandedLayout() &&
                    (!composer_text::trimmed(field_.value().text).empty() || controller_->editing()));
}

void ComposerView::refreshClipboard() {
  const auto& offer = container_.read(composerClipboardPeekProvider);
  clipboard_.set_visible(offer.kind != ComposerClipboardKind::none);
  clipboard_.set_tooltip_text(offer.kind == ComposerClipboardKind::image ? "Send copied image" : "Paste link");
}

void ComposerView::onClipboardChipTap() {
  auto& peek = platform::state::notifierOf(container_, composerClipboardPeekProvider);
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
    auto item = co_await platform::guarded(life_, std::move(read));
    if (!item || item->isVideo || composerMediaTypeOfPath(item->path) != "image") co_return;
    platform::state::notifierOf(container_, mediaQuickOfferProvider).showClipboardImage(item->displayName, item->path);
  });
}

void ComposerView::setInputs(ComposerInputs inputs) {
  controller_->updateInputs(std::move(inputs));
  refreshBanners();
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

platform::Task<bool> ComposerView::confirm(std::string title, std::string confirmLabel, std::string message) {
  auto ask = showAppConfirmDialog(this, title, confirmLabel, message, pick("Cancel", "Mégse"), true);
  auto answer = co_await std::move(ask);
  co_return answer.value_or(false);
}

platform::Task<void> ComposerView::showSlashHelp() {
  auto build = [this]() -> Gtk::Widget* {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Chat commands</b>");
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
      label->set_markup(std::string("<tt><b>") + escaped + "</b></tt>");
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
    body->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(*body, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
  };
  // The sheet's coroutine keeps a reference to the builder: it lives in this frame.
  const std::function<Gtk::Widget*()> builder = build;
  auto sheet = showAppBottomSheet(this, builder, AppBottomSheetStyle::picker);
  co_await std::move(sheet);
}

platform::Task<void> ComposerView::openSettings() {
  if (auto page = pageForRoute("settings")) {
    auto push = pushAppPage(appNavigator(), *page);
    co_await std::move(push);
  }
}

platform::Task<void> ComposerView::signOut() {
  auto& session = platform::state::notifierOf(container_, sessionProvider);
  auto t = session.logout();
  co_await std::move(t);
}

void ComposerView::popToFirstRoute() { popToHome(appNavigator()); }

void ComposerView::quitApp() {
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->close();
  std::exit(0);
}

// ---- paste, files, drops, location ------------------------------------------------------

platform::Task<void> ComposerView::handleClipboardPaste() {
  // Offline only sending is blocked: a picture would open a preview that cannot send, so it
  // waits, but text still goes into the field.
  if (!container_.read(cannotSendProvider)) {
    auto media = GtkClipboardSource::readMediaFile();
    auto path = co_await platform::guarded(life_, std::move(media));
    if (path) {
      auto open = openMediaPreview(lastPathSegment(*path), composerMediaTypeOfPath(*path) == "video", *path);
      co_await std::move(open);
      co_return;
    }
  }
  auto read = RichClipboard::readChatPasteText([] { return GtkClipboardSource::readPlain(); });
  auto text = co_await platform::guarded(life_, std::move(read));
  if (text && !text->empty()) controller_->insertTextAtCursor(*text);
}

platform::Task<bool> ComposerView::openMediaPreview(std::string fileName, bool video, std::string path,
                                                    std::optional<long long> durationMs) {
  std::optional<ComposerPreviewResult> result;
  if (preview_) {
    auto t = preview_({path, fileName, video});
    result = co_await platform::guarded(life_, std::move(t));
  } else {
    auto t = showComposerMediaPreview(this, path, fileName, video);
    auto caption = co_await platform::guarded(life_, std::move(t));
    if (caption) result = ComposerPreviewResult{*caption};
  }
  if (!result) co_return false;
  sendMediaFile(path, video ? "video" : "image", fileName, result->caption, durationMs);
  co_return true;
}

void ComposerView::sendMediaFile(std::string path, std::string type, std::string fileName, std::string caption,
                                 std::optional<long long> durationMs) {
  ComposerMediaRequest req;
  req.conversationId = controller_->inputs().conversationId;
  req.path = std::move(path);
  req.type = std::move(type);
  req.fileName = std::move(fileName);
  req.caption = std::move(caption);
  req.replyToId = controller_->replyToId();
  req.durationMs = durationMs;
  std::weak_ptr<void> life = life_.token();
  queueComposerMediaFile(
      container_, std::move(req), controller_->sendFn(),
      [this, life] {
        if (!life.expired()) sent();
      },
      [this, life](std::exception_ptr e) {
        if (!life.expired()) showSendError(ComposerController::sendErrorText(e));
      });
}

platform::Task<void> ComposerView::pickFile() {
  auto choose = choosePaths({pick("Choose a file", "Fájl kiválasztása")});
  const auto paths = co_await platform::guarded(life_, std::move(choose));
  if (paths.empty() || paths.front().empty()) co_return;
  const std::string& path = paths.front();
  const std::string type = composerMediaTypeOfPath(path);
  if (type == "file") {
    sendMediaFile(path, "file", lastPathSegment(path));
    co_return;
  }
  auto open = openMediaPreview(lastPathSegment(path), type == "video", path);
  co_await std::move(open);
}

void ComposerView::handleUriListDrop(const std::string& uriList) {
  std::vector<std::string> paths;
  gchar** uris = g_uri_list_extract_uris(uriList.c_str());
  for (gchar** u = uris; u && *u; ++u) {
    gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (path) paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  handleDesktopFileDrop(std::move(paths));
}

void ComposerView::handleDesktopFileDrop(std::vector<std::string> paths) {
  if (!expandedLayout() || container_.read(cannotSendProvider) || paths.empty()) return;
  tasks_.spawn([this, paths]() { return dropSequence(paths); });
}

platform::Task<void> ComposerView::dropSequence(std::vector<std::string> paths) {
  for (const auto& p : paths) {
    const std::string type = composerMediaTypeOfPath(p);
    if (type == "file") {
      sendMediaFile(p, "file", lastPathSegment(p));
      continue;
    }
    auto open = openMediaPreview(lastPathSegment(p), type == "video", p);
    co_await std::move(open);
  }
}

platform::Task<void> ComposerView::shareLocation() {
  AppToast::info(this, "Getting your location...", true);
  std::optional<PositionFix> fix;
  try {
    auto t = GeoClueLocation::currentFix();
    fix = co_await platform::guarded(life_, std::move(t));
  } catch (const GeoClueDenied&) {
    AppToast::hide();
    AppToast::error(this, "Location permission denied", true);
    co_return;
  } catch (const std::exception& e) {
    g_message("Composer location failed: %s", e.what());
  }
  AppToast::hide();
  if (!fix) {
    AppToast::error(this, "Could not get your location", true);
    co_return;
  }
  auto send = controller_->sendPayloadQuick(locationPayload(*fix, controller_->replyToId()));
  co_await std::move(send);
}

// ---- gallery, camera, media bank ---------------------------------------------------------

void ComposerView::attach(std::function<platform::Task<void>()> step) {
  closePanel();
  tasks_.spawn(std::move(step));
}

platform::Task<std::vector<std::string>> ComposerView::choosePaths(FilePickRequest request) {
  if (filePicker_) {
    auto t = filePicker_(std::move(request));
    co_return co_await platform::guarded(life_, std::move(t));
  }
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto chooser = Gtk::FileChooserNative::create(request.title, Gtk::FILE_CHOOSER_ACTION_OPEN, pick("Open", "Megnyitás"),
                                                pick("Cancel", "Mégse"));
  if (top) chooser->set_transient_for(*top);
  chooser->set_select_multiple(request.multiple);
  if (request.mediaOnly || request.imagesOnly) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(request.imagesOnly ? pick("Images", "Képek") : pick("Photos and videos", "Fotók és videók"));
    filter->add_mime_type("image/*");
    if (!request.imagesOnly) filter->add_mime_type("video/*");
    // Files whose type the desktop does not know still count by their extension.
    for (const char* ext : {"jpg", "jpeg", "png", "webp", "gif", "heic"}) filter->add_pattern(std::string("*.") + ext);
    if (!request.imagesOnly)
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
  co_return co_await platform::guarded(life_, std::move(task));
}

platform::Task<void> ComposerView::pickFromGallery() {
  if (inUbuntuTouchSession()) {
    if (!expandedLayout()) {
      openFullGalleryPanel();
      co_return;
    }
    auto choose = pickUbuntuTouchGalleryItems("Send", pick("Photos & videos", "Fotók és videók"));
    const auto items = co_await platform::guarded(life_, std::move(choose));
    if (!items || items->empty()) co_return;
    if (items->size() == 1) {
      auto open = previewUtGalleryItem(items->front(), true);
      co_await std::move(open);
      co_return;
    }
    sendUtGalleryItems(*items);
    co_return;
  }
  auto choose = choosePaths({pick("Photos & videos", "Fotók és videók"), true, false, true});
  auto paths = co_await platform::guarded(life_, std::move(choose));
  std::erase_if(paths, [](const std::string& p) { return p.empty() || composerMediaTypeOfPath(p) == "file"; });
  if (paths.empty()) co_return;
  if (paths.size() == 1) {
    const std::string& p = paths.front();
    auto open = openMediaPreview(lastPathSegment(p), composerMediaTypeOfPath(p) == "video", p);
    co_await std::move(open);
    co_return;
  }
  // Several: each is its own job, queued in the picked order; the chat groups the pictures.
  for (const auto& p : paths) sendMediaFile(p, composerMediaTypeOfPath(p), lastPathSegment(p));
}

platform::Task<void> ComposerView::pickFromDeviceCamera() {
  if (!expandedLayout()) {
    auto choose = choosePaths({pick("Photos & videos", "Fotók és videók"), true, false, false});
    const auto paths = co_await platform::guarded(life_, std::move(choose));
    if (paths.empty() || paths.front().empty()) co_return;
    const std::string& p = paths.front();
    auto open = openMediaPreview(lastPathSegment(p), composerMediaTypeOfPath(p) == "video", p);
    co_await std::move(open);
    co_return;
  }
  auto choose = choosePaths({pick("Choose a photo", "Fotó kiválasztása"), false, true, false});
  const auto paths = co_await platform::guarded(life_, std::move(choose));
  if (paths.empty() || paths.front().empty()) co_return;
  const std::string& p = paths.front();
  auto open = openMediaPreview(lastPathSegment(p), false, p);
  co_await std::move(open);
}

platform::Task<void> ComposerView::openInAppCamera() {
  if (expandedLayout()) {
    auto t = pickFromDeviceCamera();
    co_await std::move(t);
    co_return;
  }
  if (container_.read(cameraListerProvider)().empty()) {
    AppToast::error(this, pick("No camera found on this device", "Ezen az eszközön nem található kamera"), true);
    co_return;
  }
  // No soft keyboard stands in the way on the desktop: the panels and the focus go, then the camera.
  closePanel();
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (top && field_.textView().has_focus()) top->unset_focus();
  auto gallery = std::make_shared<bool>(false);
  TalvoCameraActions actions{
      .preview = [this](TalvoCameraCapture capture) {
        return openMediaPreview(std::move(capture.fileName), capture.video, std::move(capture.path), capture.durationMs);
      },
      .onGallery = [gallery] { *gallery = true; },
  };
  camera_ = std::make_unique<TalvoCameraScreen>(container_, top, std::move(actions));
  auto closed = camera_->result();
  co_await platform::guarded(life_, std::move(closed));
  // Resumed on a later turn than the camera's own handler: it may go now.
  camera_.reset();
  if (*gallery) {
    auto t = pickFromGallery();
    co_await std::move(t);
  }
}

void ComposerView::refreshImageButton() {
  const auto mode = container_.read(composerImageButtonModeProvider);
  const bool camera = mode != ComposerImageButtonMode::recentGallery;
  const bool galleryOpen = panel_ == Panel::recentGallery;
  auto style = image_.get_style_context();
  if (galleryOpen && !expandedLayout() && inUbuntuTouchSession()) {
    // The recent gallery holds the keyboard's place: the button brings the keyboard back.
    image_.set_image_from_icon_name("input-keyboard-symbolic", Gtk::ICON_SIZE_BUTTON);
    image_.set_tooltip_text("Show keyboard");
  } else {
    image_.set_image_from_icon_name(camera ? "camera-photo-symbolic" : "image-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
    image_.set_tooltip_text(camera ? pick("Camera", "Kamera") : pick("Photos", "Fotók"));
  }
  if (galleryOpen && !camera) style->add_class("composer-field-icon-active");
  else style->remove_class("composer-field-icon-active");
}

void ComposerView::onImageButtonTap() {
  if (!expandedLayout() && panel_ == Panel::recentGallery) {
    closePanel();
    field_.requestFocus();
    return;
  }
  switch (container_.read(composerImageButtonModeProvider)) {
    case ComposerImageButtonMode::recentGallery:
      toggleRecentGalleryPanel();
      break;
    case ComposerImageButtonMode::inAppCamera:
      attach([this] { return openInAppCamera(); });
      break;
    case ComposerImageButtonMode::deviceCameraApp:
      attach([this] { return pickFromDeviceCamera(); });
      break;
  }
}

void ComposerView::sendFromBank(const MediaBankItem& item) {
  closePanel();
  nlohmann::ordered_json media = item.media.toJson();
  tasks_.spawn([this, type = item.type, media]() {
    return controller_->sendPayloadQuick(galleryPayload(type, media, controller_->replyToId()));
  });
}

// ---- live location and contact ----------------------------------------------------------

platform::Task<std::optional<std::size_t>> ComposerView::pickLiveDuration() {
  if (durationPicker_) {
    auto t = durationPicker_();
    co_return co_await platform::guarded(life_, std::move(t));
  }
  auto build = [this]() -> Gtk::Widget* {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    auto* title = Gtk::make_managed<Gtk::Label>();
    gchar* t = g_markup_escape_text(pick("Share live location", "Élő helyzet megosztása").c_str(), -1);
    title->set_markup(std::string("<b>") + t + "</b>");
    g_free(t);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*title, Gtk::PACK_SHRINK);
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
    body->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(*body, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
  };
  const std::function<Gtk::Widget*()> builder = build;
  auto sheet = showAppBottomSheet(this, builder, AppBottomSheetStyle::picker);
  std::any chosen = co_await platform::guarded(life_, std::move(sheet));
  if (const auto* i = std::any_cast<std::size_t>(&chosen)) co_return *i;
  co_return std::nullopt;
}

platform::Task<void> ComposerView::shareLiveLocation() {
  const std::string conversationId = controller_->inputs().conversationId;
  auto service = container_.read(liveLocationServiceProvider);
  if (service->isSharing(conversationId)) {
    AppToast::info(this, pick("You're already sharing live location here", "Itt már megosztod az élő helyzeted"), true);
    co_return;
  }
  auto choose = pickLiveDuration();
  const std::optional<std::size_t> index = co_await std::move(choose);
  if (!index || *index >= kLiveLocationDurations.size()) co_return;
  AppToast::info(this, pick("Starting live location...", "Élő helyzet indítása..."), true);
  try {
    auto start = service->start(conversationId, kLiveLocationDurations[*index].duration);
    auto message = co_await platform::guarded(life_, std::move(start));
    AppToast::hide();
    if (!message) {
      AppToast::error(this, pick("Location permission denied", "Helyhozzáférés megtagadva"), true);
      co_return;
    }
    auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId));
    auto ingest = chat.ingestServerMessage(std::move(*message));
    co_await platform::guarded(life_, std::move(ingest));
  } catch (const std::exception& e) {
    g_message("Composer live location failed: %s", e.what());
    AppToast::hide();
    AppToast::error(this, pick("Could not start live location", "Nem sikerült elindítani az élő helyzetet"), true);
  }
}

platform::Task<std::optional<AppUser>> ComposerView::pickPerson() {
  if (contactPicker_) {
    auto t = contactPicker_();
    co_return co_await platform::guarded(life_, std::move(t));
  }
  const auto& users = container_.read(usersProvider);
  std::vector<AppUser> people;
  if (const auto* list = users.valueOrNull())
    people = sortedActivePeople(std::vector<AppUser>(list->begin(), list->end()), container_.read(signedInUserIdProvider));
  auto build = [people]() -> Gtk::Widget* {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Share a contact</b>");
    title->set_halign(Gtk::ALIGN_START);
    body->pack_start(*title, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    scroll->set_max_content_height(360);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    for (std::size_t i = 0; i < people.size(); ++i) {
      auto* row = Gtk::make_managed<Gtk::Button>(people[i].displayName);
      row->set_relief(Gtk::RELIEF_NONE);
      row->set_image_from_icon_name("avatar-default-symbolic");
      row->set_always_show_image(true);
      // A list row: picture and name from the start edge, not centred in the sheet.
      if (auto* content = row->get_child()) content->set_halign(Gtk::ALIGN_START);
      row->signal_clicked().connect([p = people[i]] { closeAppBottomSheet(std::any(p)); });
      rows->pack_start(*row, Gtk::PACK_SHRINK);
    }
    scroll->add(*rows);
    body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    auto* cancel = Gtk::make_managed<AppBottomSheetCancelButton>(AppLocalizations::of().pick("Cancel", "Mégse"));
    body->pack_start(*cancel, Gtk::PACK_SHRINK);
    body->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(*body, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::picker});
  };
  const std::function<Gtk::Widget*()> builder = build;
  auto sheet = showAppBottomSheet(this, builder, AppBottomSheetStyle::picker);
  std::any chosen = co_await platform::guarded(life_, std::move(sheet));
  if (const auto* u = std::any_cast<AppUser>(&chosen)) co_return *u;
  co_return std::nullopt;
}

platform::Task<void> ComposerView::shareContact() {
  if (expandedLayout()) {
    AppToast::show(this, "Contact sharing is available on mobile only");
    co_return;
  }
  std::optional<AppUser> person;
  try {
    auto choose = pickPerson();
    person = co_await std::move(choose);
  } catch (const std::exception& e) {
    g_message("Composer contact pick failed: %s", e.what());
    AppToast::error(this, "Could not pick a contact", true);
    co_return;
  }
  if (!person) co_return;
  // The people list knows no phone numbers; the e-mail is the account's address.
  ContactCard card{person->displayName, {}, {}};
  if (!composer_text::trimmed(person->email).empty()) card.emails.push_back(person->email);
  auto send = controller_->sendPayloadQuick(contactPayload(card));
  co_await std::move(send);
}

// ---- the phone gallery ------------------------------------------------------------------

void ComposerView::toggleRecentGalleryPanel() {
  if (expandedLayout() || !inUbuntuTouchSession()) {
    attach([this] { return pickFromGallery(); });
    return;
  }
  if (usesInAppAccessory()) {
    if (panel_ == Panel::recentGallery) closeInAppAccessoryToKeyboard();
    else openInAppAccessory(Panel::recentGallery);
    return;
  }
  if (panel_ != Panel::recentGallery) VantrelComposerBridge::dismissComposerKeyboards();
  togglePanel(Panel::recentGallery);
}

void ComposerView::openFullGalleryPanel() {
  setInAppKeyboardReplaced(true);
  VantrelComposerBridge::dismissComposerKeyboards();
  if (field_.textView().is_focus())
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
  panel_ = Panel::gallery;
  refreshPanels();
}

platform::Task<bool> ComposerView::previewUtGalleryItem(UtGalleryItem item, bool closePanels) {
  if (closePanels) closePanel();
  auto open = openMediaPreview(item.name, item.isVideo, item.path);
  co_return co_await platform::guarded(life_, std::move(open));
}

void ComposerView::sendUtGalleryItems(std::vector<UtGalleryItem> items) {
  closePanel();
  // Each is its own job, queued in list order.
  for (const auto& i : items) sendMediaFile(i.path, i.isVideo ? "video" : "image", i.name);
}

platform::Task<bool> ComposerView::sendUtGalleryItemInBackground(UtGalleryItem item, std::function<void()> onQueued,
                                                                 bool closePanels) {
  if (closePanels) closePanel();
  auto queued = std::make_shared<bool>(false);
  auto reportQueued = [queued, onQueued] {
    if (std::exchange(*queued, true)) return;
    if (onQueued) onQueued();
  };
  const std::string conversationId = controller_->inputs().conversationId;
  const std::string type = item.isVideo ? "video" : "image";
  const auto conversation = container_.read(conversationByIdProvider(conversationId));
  const bool e2e = conversation && conversation->e2eEnabled;
  // An ordinary chat that cannot send now keeps the item in its outbox; an end-to-end chat never does.
  if (!e2e && (container_.read(cannotSendProvider) || container_.read(airplaneModeProvider))) {
    reportQueued();
    OfflineMediaOptions options;
    options.replyToId = controller_->replyToId();
    auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId));
    auto offline = chat.queueOfflineMedia(item.name, item.path, type, std::move(options));
    co_return co_await platform::guarded(life_, std::move(offline));
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) co_await platform::guarded(life_, platform::delay(kGalleryRetryWait));
    try {
      auto online = platform::state::notifierOf(container_, sessionProvider).ensureRealtimeOnline();
      co_await platform::guarded(life_, std::move(online));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      g_debug("Gallery send: not online yet: %s", e.what());
    }
    auto lastError = std::make_shared<std::exception_ptr>();
    ComposerMediaRequest request;
    request.conversationId = conversationId;
    request.path = item.path;
    request.type = type;
    request.fileName = item.name;
    request.replyToId = controller_->replyToId();
    const std::weak_ptr<void> alive = life_.token();
    auto wait = enqueueComposerMediaAndWait(
        container_, std::move(request), chatControllerDeliver(container_), reportQueued,
        [this, alive] {
          if (!alive.expired()) sent();
        },
        [lastError](std::exception_ptr e) { *lastError = e; });
    const MediaUploadWaitResult result = co_await platform::guarded(life_, std::move(wait));
    if (result == MediaUploadWaitResult::success) co_return true;
    if (result == MediaUploadWaitResult::cancelled) co_return false;
    // Only the second failure is shown.
    if (attempt > 0 && *lastError) showSendError(ComposerController::sendErrorText(*lastError));
  }
  reportQueued();
  co_return false;
}

platform::Task<void> ComposerView::browseFilesOutsidePictures() {
  closePanel();
  std::vector<std::string> paths;
  if (inUbuntuTouchSession()) {
    auto choose = pickUbuntuTouchFiles(utComposerBrowseEndings(), "Choose photos or videos", true);
    const auto chosen = co_await platform::guarded(life_, std::move(choose));
    if (chosen) paths = *chosen;
  } else {
    auto choose = choosePaths({pick("Choose photos or videos", "Fotók vagy videók kiválasztása"), true, false, true});
    paths = co_await platform::guarded(life_, std::move(choose));
  }
  // Each through the preview, the next once the one before it has closed.
  for (const auto& p : paths) {
    const bool video = isVideoPath(p);
    if (!video && !isImagePath(p)) continue;
    auto open = openMediaPreview(lastPathSegment(p), video, p);
    co_await std::move(open);
  }
}

// ---- the compact layout's keyboard slot -------------------------------------------------

double ComposerView::measuredKeyboardHeight() const {
  return measureComposerKeyboardHeight(container_.read(keyboardViewInsetProvider), std::nullopt);
}

bool ComposerView::keyboardLikelyVisible() const { return container_.read(keyboardViewInsetProvider) > 0; }

ComposerKeyboardSlot::Host& ComposerView::slotHost() {
  if (!slotHost_) {
    slotHost_ = std::make_unique<ComposerKeyboardSlot::Host>();
    auto& h = *slotHost_;
    const std::weak_ptr<void> alive = life_.token();
    h.changed = [this] { refreshPanels(); };
    h.mounted = [alive] { return !alive.expired(); };
    h.fieldHasFocus = [this] { return field_.textView().is_focus(); };
    h.requestFocus = [this] { field_.requestFocus(); };
    h.unfocus = [this] {
      if (field_.textView().is_focus())
        if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
    };
    // A page pushed over the chat unmaps it.
    h.isCurrentRoute = [this] { return get_mapped(); };
    h.afterNextFrame = [this](std::function<void()> step) { runAfterNextFrame(std::move(step)); };
  }
  int width = 0, height = 0;
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->get_size(width, height);
  slotHost_->screenHeight = height;
  return *slotHost_;
}

void ComposerView::runAfterNextFrame(std::function<void()> step) {
  struct Pending {
    std::function<void()> step;
    std::weak_ptr<void> alive;
    gulong handler = 0;
  };
  auto* pending = new Pending{std::move(step), life_.token()};
  auto run = [](std::function<void()> s, std::weak_ptr<void> alive) {
    // Out of the frame's paint: the step may change the widget tree.
    Glib::signal_idle().connect_once([s = std::move(s), alive] {
      if (!alive.expired()) s();
    });
  };
  GdkFrameClock* clock = get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
  if (!clock) {
    run(std::move(pending->step), pending->alive);
    delete pending;
    return;
  }
  pending->handler = g_signal_connect_data(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        auto s = std::move(p->step);
        auto alive = p->alive;
        g_signal_handler_disconnect(c, p->handler);  // frees p
        Glib::signal_idle().connect_once([s = std::move(s), alive] {
          if (!alive.expired()) s();
        });
      }),
      pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

void ComposerView::scheduleMetricsTick() {
  if (slot_.tickScheduled) return;
  slot_.tickScheduled = true;
  runAfterNextFrame([this] {
    slot_.tickScheduled = false;
    ++metricsTicks_;
    slot_.onMetricsTick(slotHost(), measuredKeyboardHeight());
    // A hand-off follows the keyboard frame by frame until its height has settled.
    if (slot_.handOffInProgress) scheduleMetricsTick();
  });
}

void ComposerView::onFieldTap() {
  // Only a phone's compact layout reconnects and hands back keyboards; the desktop has none.
  if (expandedLayout() || !inUbuntuTouchSession() || container_.read(cannotSendProvider)) return;
  const bool accessoryOpen = panel_ == Panel::stickers || panel_ == Panel::recentGallery || panel_ == Panel::emoji;
  const bool focused = field_.textView().is_focus();
  if (usesVantrelInAppKeyboard()) {
    if (accessoryOpen) closeInAppAccessoryToKeyboard();
    else onMobileComposerFieldTap();
    return;
  }
  if (slot_.handOffInProgress) {
    onMobileComposerFieldTap();
  } else if (accessoryOpen) {
    openKeyboardFromSlot();
  } else if (focused && !keyboardLikelyVisible()) {
    onMobileComposerFieldTap();
  } else if (container_.read(carReadingModeProvider) && !focused) {
    onMobileComposerFieldTap();
  } else if (!focused) {
    field_.requestFocus();
  }
}

void ComposerView::openKeyboardFromSlot() {
  if (slot_.handOffInProgress) {
    onMobileComposerFieldTap();
    return;
  }
  slot_.stickerDrawerOpen = panel_ == Panel::stickers || panel_ == Panel::recentGallery;
  slot_.openKeyboardFromSlot(slotHost(), [this] {
    panel_ = Panel::none;
    // The keyboard host must show the keyboard again for the slot to see it rise.
    setInAppKeyboardReplaced(false);
  });
  if (slot_.handOffInProgress) scheduleMetricsTick();
}

void ComposerView::onMobileComposerFieldTap() {
  if (container_.read(cannotSendProvider)) return;
  if (usesVantrelInAppKeyboard()) {
    recoverVantrelSoftKeyboard();
    return;
  }
  if (slot_.handOffInProgress) {
    slot_.dismissForNavigation(slotHost());
    panel_ = Panel::none;
    refreshPanels();
  }
  const bool focused = field_.textView().is_focus();
  if (focused && !keyboardLikelyVisible()) {
    reconnectComposerKeyboard();
    return;
  }
  if (!focused) field_.requestFocus();
}

void ComposerView::reconnectComposerKeyboard() {
  if (usesVantrelInAppKeyboard()) {
    reconnectPending_ = false;
    recoverVantrelSoftKeyboard();
    return;
  }
  if (container_.read(cannotSendProvider)) {
    reconnectPending_ = true;
    return;
  }
  reconnectPending_ = false;
  slot_.dismissForNavigation(slotHost());
  slotHost().unfocus();
  // Focus taken away and given back makes the system open its keyboard again.
  runAfterNextFrame([this] {
    if (container_.read(cannotSendProvider)) return;
    field_.requestFocus();
    scheduleMetricsTick();
  });
}

void ComposerView::recoverVantrelSoftKeyboard() {
  if (panel_ == Panel::stickers || panel_ == Panel::emoji || panel_ == Panel::recentGallery) {
    closeInAppAccessoryToKeyboard();
    return;
  }
  if (panel_ == Panel::gallery) return;
  setInAppKeyboardReplaced(false);
  if (field_.textView().is_focus()) VantrelComposerBridge::requestRebindKeyboardHost();
  else field_.requestFocus();
}

}  // namespace vantrel
