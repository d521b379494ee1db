#pragma once
// The state of one composer (one per open conversation), apart from its widgets: the draft
// kept per conversation, typing notices, the text send with its busy frame, edits, `/code` and
// the other slash commands, mentions, formats and the quick sends. The view drives it through
// ComposerField (the text field) and ComposerHost (toasts, sheets, navigation).
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/composer/chat_text_format.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/composer/composer_slash_command.h"
#include "application/models/chat/message.h"
#include "application/models/social/app_user.h"
#include "application/models/social/conversation.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

class LocalDb;

// What the chat screen gives the composer.
struct ComposerInputs {
  std::string conversationId;
  std::optional<Conversation> conversation;
  std::optional<Message> replyTarget;
  std::optional<Message> editTarget;
};

// The text field the state reads and writes (the composer view's text view).
class ComposerField {
 public:
  virtual ~ComposerField() = default;
  virtual ComposerTextValue value() const = 0;
  // Writes text and selection; the field reports the change back through onFieldChanged.
  virtual void setValue(const ComposerTextValue& value) = 0;
  virtual void requestFocus() = 0;
};

// The composer's way to the user and the screen.
class ComposerHost {
 public:
  virtual ~ComposerHost() = default;
  virtual void changed() {}                 // busy flag, suggestions or panels changed
  virtual void sent() {}                    // after every successful send
  virtual void cancelEdit() {}
  virtual void showSendError(const std::string& text) { (void)text; }
  virtual void showInfo(const std::string& text) { (void)text; }
  virtual platform::Task<std::optional<std::string>> pickBubbleEffect() { co_return std::nullopt; }
  // true only for the confirm button.
  virtual platform::Task<bool> confirm(std::string title, std::string confirmLabel, std::string message) {
    (void)title, (void)confirmLabel, (void)message;
    co_return false;
  }
  virtual platform::Task<void> showSlashHelp() { co_return; }
  virtual platform::Task<void> openSettings() { co_return; }
  virtual platform::Task<void> signOut() { co_return; }
  virtual void popToFirstRoute() {}
  virtual void quitApp() {}
};

// Where the composer's payloads go: ChatController::send of the conversation (tests wrap it).
using ComposerSendFn = std::function<platform::Task<bool>(const std::string& conversationId, ComposerPayload payload)>;
ComposerSendFn chatControllerSend(platform::state::ProviderContainer& container);
// As chatControllerSend, but yields only once the message was delivered (or failed to be).
ComposerSendFn chatControllerDeliver(platform::state::ProviderContainer& container);

class ComposerController {
 public:
  static constexpr std::chrono::milliseconds kDraftDebounce{400};
  static constexpr std::chrono::milliseconds kTypingStop{25000};
  static constexpr std::chrono::milliseconds kTypingRepeat{8000};
  static constexpr std::chrono::milliseconds kSpinnerDiag{2000};

  ComposerController(platform::state::ProviderContainer& container, ComposerInputs inputs, ComposerField& field,
                     ComposerHost& host, ComposerSendFn send = {});
  // Stops typing (with a notice when one is active) and saves the draft at once.
  ~ComposerController();
  ComposerController(const ComposerController&) = delete;
  ComposerController& operator=(const ComposerController&) = delete;

  // Restores the draft after the current main-loop turn.
  void start();
  void updateInputs(ComposerInputs next);
  const ComposerInputs& inputs() const { return inputs_; }

  // Every change of the field (text or selection).
  void onFieldChanged();
  // Keys: Enter sends, Shift+Enter breaks the line, Ctrl/Meta+Enter sends with an effect.
  enum class EnterKind { plain, shift, control };
  void onEnter(EnterKind kind);

  bool busy() const { return busy_; }
  bool editing() const { return inputs_.editTarget.has_value(); }
  platform::Task<void> sendText(std::optional<std::string> effect = std::nullopt);
  platform::Task<void> sendTextWithEffect();
  platform::Task<void> sendPresetText(std::string text);
  // Sticker, bank item, location, contact: the send and then `sent`, or the error toast.
  platform::Task<void> runQuickSend(std::function<platform::Task<bool>()> send);
  platform::Task<void> sendPayloadQuick(ComposerPayload payload);

  void insertTextAtCursor(const std::string& text);
  void applyFormat(ChatFormatKind kind);
  std::vector<AppUser> mentionSuggestions() const;
  void applyMention(const AppUser& user);
  // Clears the field and leaves edit mode (the edit banner's close button).
  void cancelEdit();

  std::optional<std::string> replyToId() const;
  bool isGroup() const { return inputs_.conversation && inputs_.conversation->isGroup(); }
  // A one-to-one chat whose first member other than the signed-in user is a bot.
  bool isBotDirectChat() const;
  bool typingActive() const { return typingSent_; }
  std::shared_ptr<LocalDb> db() const { return db_; }
  // Where this composer's payloads go (media jobs send through it too).
  const ComposerSendFn& sendFn() const { return send_; }
  platform::state::ProviderContainer& container() const { return container_; }
  // The owner of continuations that touch this composer.
  std::weak_ptr<void> lifetime() const { return life_.token(); }

  // The send-error text for a failure (the partner-keys case has its own).
  static std::string sendErrorText(const std::exception_ptr& error);

 private:
  platform::Task<void> restoreDraft();
  void scheduleDraftSave();
  void saveDraftNow();
  void prepareForSend();
  void emitTypingStart();
  void stopTyping();
  void releaseTypingWithoutStop();
  void startSpinnerDiag(const std::string& kind);
  void stopSpinnerDiag(const std::string& kind, const std::string& error, long long elapsedMs, bool ok);
  std::string spinnerDiagContext() const;
  platform::Task<void> runTextSend(std::function<platform::Task<void>()> action, std::string kind,
                                   std::optional<std::string> restoreText, bool stopTypingOnSend);
  platform::Task<void> handleSlashCommand(ComposerSlashCommand command);
  std::string expandedText() const;
  platform::Task<void> sendOrThrow(ComposerPayload payload);

  platform::state::ProviderContainer& container_;
  ComposerInputs inputs_;
  ComposerField& field_;
  ComposerHost& host_;
  ComposerSendFn send_;
  std::shared_ptr<LocalDb> db_;
  bool busy_ = false;
  bool typingSent_ = false;
  std::optional<std::string> lastText_;  // the text of the last change seen (typing follows text only)
  platform::Timer draftTimer_, typingStop_, typingRepeat_, spinnerDiag_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
