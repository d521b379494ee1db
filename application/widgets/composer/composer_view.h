#pragma once
// The composer at the foot of a conversation: panels above the input row (format toolbar,
// attach panel), mention chips, the reply and edit banners, and the input row with the text
// field. It is the one entry for the chat screen: build it with the conversation and the
// screen's actions, hand it new inputs when the reply or edit target changes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/composer/composer_controller.h"
#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/gallery/ut_gallery_item.h"
#include "application/core/gallery/device_gallery.h"
#include "application/core/media/talvo_camera_result.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/models/media/media_bank_item.h"
#include "application/models/social/app_user.h"
#include "application/widgets/composer/composer_attach_panel.h"
#include "application/widgets/composer/composer_text_field.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class ComposerFormatToolbar;
class ComposerAttachPanel;
class ComposerReplyBanner;
class ComposerRecentGalleryFlyout;
class EmojiPickerPanel;
class GalleryPickerPanel;
class StickerPickerPanel;
class TalvoCameraScreen;
class UtComposerRecentGalleryFlyout;
class UtGalleryPickerPanel;
struct AnimatedEmojiRef;

struct ComposerViewActions {
  std::function<void()> cancelReply;
  std::function<void()> cancelEdit;
  std::function<void()> sent;
  std::function<void()> voice;  // the microphone button exists only when given
};

// What the media preview returns when the user sends.
using ComposerPreviewResult = TalvoCameraResult;
struct ComposerPreviewRequest {
  std::string path;
  std::string fileName;
  bool video = false;
};

class ComposerView : public Gtk::Box, private ComposerHost {
 public:
  enum class Panel { none, emoji, stickers, attach, gallery, recentGallery, format };

  ComposerView(platform::state::ProviderContainer& container, ComposerInputs inputs, ComposerViewActions actions,
               ComposerSendFn send = {});
  ~ComposerView() override;

  // The screen's new reply or edit target, or another conversation.
  void setInputs(ComposerInputs inputs);
  bool hasOpenAccessoryPanel() const { return panel_ != Panel::none; }
  // Closes an open panel; false when none was open.
  bool handleSystemBack();
  void dismissAccessoryPanelsOnChatTap();
  platform::Task<void> sendPresetText(std::string text);
  // Files dropped on the conversation (expanded layout, online only): images and videos open
  // the preview one after another, other files are sent as files.
  void handleDesktopFileDrop(std::vector<std::string> paths);
  // A `text/uri-list` drop.
  void handleUriListDrop(const std::string& uriList);

  ComposerController& controller() { return *controller_; }
  ComposerTextField& field() { return field_; }
  Panel openPanel() const { return panel_; }
  void togglePanel(Panel p);
  void closePanel();
  // On an Ubuntu Touch phone typing with the built-in keyboard, emoji and stickers open in the
  // keyboard's own room below the input row (the accessory zone) instead of above it.
  bool usesInAppAccessory() const;
  void toggleEmojiPanel();
  void toggleStickerPanel();
  // The built-in keyboard's emoji key: the emoji drawer in the keyboard's place, while the field
  // has focus.
  void openInAppEmojiAccessory();
  Gtk::Box& accessoryZone() { return accessory_; }
  Gtk::Button& attachButton() { return attach_; }
  Gtk::Button& formatButton() { return format_; }
  Gtk::Button& clipboardButton() { return clipboard_; }
  Gtk::Button& emojiButton() { return emoji_; }
  Gtk::Button& stickerButton() { return sticker_; }
  Gtk::Button& sendButton() { return send_; }
  const Glib::RefPtr<Gtk::GestureLongPress>& sendLongPress() { return sendLongPress_; }
  Gtk::Button& micButton() { return mic_; }
  // The "N message(s) queued" chip (hidden while nothing of this chat waits).
  Gtk::Widget& queuedChip() { return queued_; }
  std::string queuedText() const { return queuedText_.get_text(); }
  // The send button's loader, spinning while a text send is in flight.
  Gtk::Spinner& sendSpinner() { return sendSpinner_; }
  ComposerFormatToolbar& formatToolbar() { return *formatToolbar_; }
  ComposerAttachPanel& attachPanel() { return *attachPanel_; }
  // The open pickers (null while their panel is closed).
  EmojiPickerPanel* emojiPicker() { return emojiPanel_.get(); }
  StickerPickerPanel* stickerPicker() { return stickerPanel_.get(); }
  // The emoji picker's pick: the emoji's character (else its token) at the cursor, into the history.
  void insertEmoji(const AnimatedEmojiRef& emoji);
  // The sticker picker's pick: sent at once, into the history.
  void sendSticker(const StickerRef& sticker);
  void sendStickerWithEffect(const StickerRef& sticker);
  const std::vector<Gtk::Button*>& mentionChips() const { return mentionChips_; }
  Gtk::Widget* replyBanner();

  // The media preview (a dialog by default); none when the user cancels.
  using PreviewOpener = std::function<platform::Task<std::optional<ComposerPreviewResult>>(ComposerPreviewRequest)>;
  void setPreviewOpener(PreviewOpener opener) { preview_ = std::move(opener); }
  // The paste action of the field: media first, else rich text (plain text also offline).
  platform::Task<void> handleClipboardPaste();
  platform::Task<void> pickFile();
  platform::Task<void> shareLocation();
  platform::Task<void> shareLiveLocation();
  platform::Task<void> shareContact();
  // Photos and videos from the device: one opens the preview, several go straight to the upload
  // queue in the picked order.
  platform::Task<void> pickFromGallery();
  platform::Task<void> pickFromDeviceCamera();
  // The in-app camera in the compact layout (the device camera's pick in the expanded one); a
  // photo taken goes through the media preview as a picked one does.
  platform::Task<void> openInAppCamera();
  TalvoCameraScreen* camera() { return camera_.get(); }
  // The image button, by the chat settings' mode.
  void onImageButtonTap();
  Gtk::Button& imageButton() { return image_; }
  // A media bank item: already on the server, sent as it is.
  void sendFromBank(const MediaBankItem& item);

  // The phone gallery (Ubuntu Touch sessions). The image button's recent gallery: in the
  // keyboard's place with the built-in keyboard, else on a card above the input row; elsewhere the
  // gallery pick.
  void toggleRecentGalleryPanel();
  // The whole gallery in the keyboard's place ("More photos", and "Photos" on a phone).
  void openFullGalleryPanel();
  platform::Task<bool> previewUtGalleryItem(UtGalleryItem item, bool closePanels = true);
  // Queued in list order, without a preview.
  void sendUtGalleryItems(std::vector<UtGalleryItem> items);
  // One item uploaded and sent without a preview: a second attempt 2.5 s after a failed one, the
  // offline outbox for an ordinary chat that cannot send now. `onQueued` runs once, when the upload
  // is queued or the send gave up; yields whether the message went out.
  static constexpr std::chrono::milliseconds kGalleryRetryWait{2500};
  platform::Task<bool> sendUtGalleryItemInBackground(UtGalleryItem item, std::function<void()> onQueued = {},
                                                     bool closePanels = true);
  // Pictures and videos from outside the gallery folders, each through the preview in turn.
  platform::Task<void> browseFilesOutsidePictures();
  UtComposerRecentGalleryFlyout* recentGallery() { return flyout_.get(); }
  // The floating card that holds the flyout above the input row, or null.
  Gtk::Widget* recentGalleryCard() { return card_.get(); }
  UtGalleryPickerPanel* galleryPanel() { return galleryPanel_.get(); }
  // The device library's views outside Ubuntu Touch sessions: the whole gallery panel (the
  // attach panel's "Photos", the flyout's "More photos") and the recent flyout in the attach
  // panel of the compact layout.
  GalleryPickerPanel* deviceGalleryPanel() { return devicePanel_.get(); }
  ComposerRecentGalleryFlyout* deviceRecentGallery();
  platform::Task<void> previewDeviceAsset(DeviceGalleryAsset asset);

  // The compact layout's keyboard slot on a phone: a tap on the field while the recent gallery
  // (or the sticker drawer) holds the keyboard's place hands back to the keyboard, which the slot
  // then follows frame by frame until its height has settled.
  ComposerKeyboardSlot& keyboardSlot() { return slot_; }
  void onFieldTap();
  void scheduleMetricsTick();
  int metricsTicks() const { return metricsTicks_; }

  // The platform's file picker (a GTK file chooser by default); the chosen paths, or none.
  struct FilePickRequest {
    std::string title;
    bool mediaOnly = false;  // images and videos
    bool imagesOnly = false;
    bool multiple = false;
  };
  using FilePicker = std::function<platform::Task<std::vector<std::string>>(FilePickRequest)>;
  void setFilePicker(FilePicker picker) { filePicker_ = std::move(picker); }
  // A file, contact or duration picker is open; another one asked for meanwhile is not opened.
  bool pickerOpen() const { return *pickerOpen_; }
  // The live location duration sheet; the chosen index of kLiveLocationDurations, or none.
  using DurationPicker = std::function<platform::Task<std::optional<std::size_t>>()>;
  void setDurationPicker(DurationPicker picker) { durationPicker_ = std::move(picker); }
  // `durationMs`: a clip's length when the sender knows it (the in-app camera's recordings,
  // `cameraRecording` set). Sends what the capture preview returns; true when it sent.
  platform::Task<bool> openMediaPreview(std::string fileName, bool video, std::string path,
                                        std::optional<long long> durationMs = std::nullopt,
                                        bool cameraRecording = false, bool fromDeviceGallery = false);
  void sendMediaFile(std::string path, std::string type, std::string fileName, std::string caption = {},
                     std::optional<long long> durationMs = std::nullopt);
  // The preview's result through the same road, with its quality, HQ and effect choices; an HQ
  // photo over 50 MB goes at standard quality with a notice.
  // `alsoRemove`: a working file the result was made from, removed with it once sent.
  platform::Task<void> sendPreviewResult(TalvoCameraResult result, std::string alsoRemove = {});
  void queueMediaRequest(ComposerMediaRequest request, std::string alsoRemove = {});

 private:
  // ComposerHost.
  void changed() override;
  void sent() override;
  void cancelEdit() override;
  void showSendError(const std::string& text) override;
  void showInfo(const std::string& text) override;
  platform::Task<std::optional<std::string>> pickBubbleEffect() override;
  platform::Task<bool> confirm(std::string title, std::string confirmLabel, std::string message) override;
  platform::Task<void> showSlashHelp() override;
  platform::Task<void> openSettings() override;
  platform::Task<void> signOut() override;
  void popToFirstRoute() override;
  void quitApp() override;

  void buildInputRow();
  bool inUbuntuTouchSession() const;
  void setInAppKeyboardReplaced(bool replaced);
  void syncInAppKeyboardReplacedWithPanel();
  void refreshGalleryPanels();
  // Widgets of a closed panel go once the event that closed it has been handled.
  void retire(std::unique_ptr<Gtk::Widget> widget);
  ComposerKeyboardSlot::Host& slotHost();
  double measuredKeyboardHeight() const;
  bool keyboardLikelyVisible() const;
  void onMobileComposerFieldTap();
  void openKeyboardFromSlot();
  void reconnectComposerKeyboard();
  void recoverVantrelSoftKeyboard();
  void runAfterNextFrame(std::function<void()> step);
  void refreshPickers();
  void applyEmojiKeyboardLook();
  void openInAppAccessory(Panel p);
  void closeInAppAccessoryToKeyboard();
  // After the Send button: a panel or drawer open beside the typing closes and the field has the
  // focus, so a phone's keyboard stays up or comes back for the next message.
  void resumeTypingAfterSend();
  // The drawer's backspace key: the selection, else the character before the cursor.
  void deleteBackward();
  void refreshHint();
  void refreshPanels();
  void refreshMentions();
  void refreshBanners();
  void refreshClipboard();
  void refreshQueued();
  void watchQueued();
  void refreshSendButton();
  bool formatButtonShown() const;
  void onClipboardChipTap();
  bool expandedLayout() const;
  platform::Task<void> dropSequence(std::vector<std::string> paths);
  // A file of no media kind goes as a file; a picture or video through the preview.
  platform::Task<void> sendOrPreviewFile(std::string path);
  // The preview of a gallery item for callers that do not ask whether it was sent.
  platform::Task<void> openUtGalleryItem(UtGalleryItem item);
  platform::Task<std::vector<std::string>> choosePaths(FilePickRequest request);
  platform::Task<std::optional<AppUser>> pickPerson();
  platform::Task<std::optional<std::size_t>> pickLiveDuration();
  // Closes the open panel, then runs the step (the panel is gone before a picker opens).
  void attach(std::function<platform::Task<void>()> step);
  void refreshImageButton();

  platform::state::ProviderContainer& container_;
  ComposerViewActions actions_;
  Panel panel_ = Panel::none;
  PreviewOpener preview_;
  FilePicker filePicker_;
  // Shared with the picking coroutines, whose frames reset it, also after this view has gone.
  std::shared_ptr<bool> pickerOpen_ = std::make_shared<bool>(false);
  DurationPicker durationPicker_;

  Gtk::Box panels_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ComposerFormatToolbar> formatToolbar_;
  std::unique_ptr<ComposerAttachPanel> attachPanel_;
  ComposerAttachActions attachActions_;
  // The layout the controls were built for; a resize across the breakpoint rebuilds them.
  std::optional<bool> builtExpanded_;
  bool layoutQueued_ = false;
  void applyLayout();
  // Made when their panel opens and dropped when it closes (the histories publish on close).
  std::unique_ptr<EmojiPickerPanel> emojiPanel_;
  std::unique_ptr<StickerPickerPanel> stickerPanel_;
  bool pickersInAccessory_ = false;  // where the open picker was placed
  Gtk::Box accessory_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<TalvoCameraScreen> camera_;
  std::unique_ptr<UtComposerRecentGalleryFlyout> flyout_;
  std::unique_ptr<Gtk::Widget> card_;
  bool flyoutInAccessory_ = false;
  std::unique_ptr<UtGalleryPickerPanel> galleryPanel_;
  std::unique_ptr<GalleryPickerPanel> devicePanel_;
  ComposerKeyboardSlot slot_;
  std::unique_ptr<ComposerKeyboardSlot::Host> slotHost_;
  bool reconnectPending_ = false;
  int metricsTicks_ = 0;
  Gtk::ScrolledWindow mentionScroll_;
  Gtk::Box mentionStrip_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::vector<Gtk::Button*> mentionChips_;
  std::unique_ptr<ComposerReplyBanner> replyBanner_;
  std::string replyBannerFor_;
  Gtk::Box editBanner_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label editText_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Button attach_, emoji_, format_, clipboard_, sticker_, image_, mic_, send_;
  Gtk::Spinner sendSpinner_;
  Gtk::Box queued_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label queuedText_;
  std::string queuedFor_;  // the conversation the chip's watches follow
  // A long press on Send asks for an effect; the release after it is not also a tap.
  Glib::RefPtr<Gtk::GestureLongPress> sendLongPress_;
  Glib::RefPtr<Gtk::GestureMultiPress> fieldTap_;
  bool sendLongPressed_ = false;
  ComposerTextField field_;
  // After the field: the controller reads the field while it is destroyed.
  std::unique_ptr<ComposerController> controller_;
  platform::state::WatchScope scope_;
  platform::state::WatchScope queuedScope_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
