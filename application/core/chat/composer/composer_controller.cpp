/*
 * Runs the message composer between the text field, its host and the conversation's chat notifier.
 * Field reports arrive in onFieldChanged, which drives draft saving and typing signals. Enter
 * leads to sendText, which sorts the text into an edit, a slash command or a message and passes
 * what is to be sent to runTextSend. That method holds busy_ during the send, empties the field at
 * its start and brings the text back on failure. Where lastText_ is set ahead of setValue, the
 * controller's own write does not count as typing.
 */
#include "application/core/chat/composer/composer_controller.h"

#include <glib.h>

#include <stdexcept>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/composer/composer_edit_rules.h"
#include "application/core/chat/composer/composer_emoji.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/link_preview/zorvik_bang_code.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/chat/send_diagnostics.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/local_db/local_db.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/sign_out_notice.h"
#include "application/core/transport/socket_service.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/clock.h"

namespace vantrel {

using composer_text::trimmed;

namespace {

void logLine(const std::string& line) { g_message("%s", line.c_str()); }

// Not awaited by anyone: the write runs to its end even when the composer is gone.
platform::Task<void> saveDraftQuietly(std::shared_ptr<LocalDb> db, std::string id, std::string text,
                                      std::optional<std::string> replyToId, std::optional<std::string> editingId) {
  // The parameters are taken by value, so the coroutine frame owns the texts and a share of the
  // database, and nothing here reaches back into the controller.
  try {
    co_await db->saveDraft(std::move(id), std::move(text), std::move(replyToId), std::move(editingId));
  } catch (const std::exception& e) {
    logLine(std::string("Composer draft save failed: ") + e.what());
  }
}

platform::Task<void> clearDraftQuietly(std::shared_ptr<LocalDb> db, std::string id) {
  try {
    co_await db->clearDraft(std::move(id));
  } catch (const std::exception& e) {
    logLine(std::string("Composer draft clear failed: ") + e.what());
  }
}

// Gives the diagnostics a text for a stored exception, also for one that does not derive from
// std::exception.
std::string errorWhat(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

ComposerSendFn chatControllerSend(platform::state::ProviderContainer& container) {
  // The container is captured by reference and has to outlive the returned function. The notifier
  // is looked up at each call, so one function serves whichever conversation id it is given.
  return [&container](const std::string& conversationId, ComposerPayload payload) -> platform::Task<bool> {
    auto& chat = platform::state::notifierOf(container, chatProvider(conversationId));
    return chat.send(std::move(payload));
  };
}

ComposerSendFn chatControllerDeliver(platform::state::ProviderContainer& container) {
  return [&container](const std::string& conversationId, ComposerPayload payload) -> platform::Task<bool> {
    auto& chat = platform::state::notifierOf(container, chatProvider(conversationId));
    return chat.send(std::move(payload), true);
  };
}

ComposerController::ComposerController(platform::state::ProviderContainer& container, ComposerInputs inputs,
                                       ComposerField& field, ComposerHost& host, ComposerSendFn send)
    : container_(container),
      inputs_(std::move(inputs)),
      field_(field),
      host_(host),
      send_(send ? std::move(send) : chatControllerSend(container)),
      db_(container.read(localDbInputProvider)) {
  // Starting from the field's present text keeps a first report of that same text from counting as
  // an edit.
  lastText_ = field_.value().text;
}

ComposerController::~ComposerController() {
  // The timer callbacks hold this, so they are stopped first. The two calls at the end still use
  // the field and the container, which therefore have to outlive the controller.
  draftTimer_.cancel();
  typingStop_.cancel();
  typingRepeat_.cancel();
  spinnerDiag_.cancel();
  stopTyping();
  saveDraftNow();
}

void ComposerController::start() {
  tasks_.spawn([this] { return restoreDraft(); });
}

platform::Task<void> ComposerController::restoreDraft() {
  // While a message is being edited the field belongs to that message, and a stored draft must not
  // replace its text.
  if (inputs_.editTarget || !db_) co_return;
  auto load = db_->loadDraft(inputs_.conversationId);
  std::optional<Draft> draft;
  try {
    draft = co_await platform::guarded(life_, std::move(load));
  } catch (const std::exception& e) {
    logLine(std::string("Composer draft load failed: ") + e.what());
    co_return;
  }
  // The conditions are checked after the wait because the user may have typed or begun an edit
  // while the draft was loading; what is in the field then wins.
  if (!draft || draft->text.empty() || !field_.value().text.empty() || inputs_.editTarget) co_return;
  const std::string text = composerEmojiCatalog().compressTokensForComposer(draft->text);
  // A restored draft is no typing: the text seen is set before the field reports it, in the
  // token form the field's second report carries once it has expanded the placeholders.
  lastText_ = composerEmojiCatalog().expandComposerPlaceholders(text);
  // The field counts characters, not bytes: "é" is two bytes in UTF-8 but moves the caret by one.
  const int end = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
  field_.setValue({text, end, end});
}

void ComposerController::updateInputs(ComposerInputs next) {
  const bool sameConversation = next.conversationId == inputs_.conversationId;
  // Only another message id counts as a new edit. Passing the same target again, as a change in
  // some other input would, leaves the user's half-edited text alone.
  const bool newEdit = next.editTarget && (!inputs_.editTarget || inputs_.editTarget->id != next.editTarget->id);
  const bool newReply = next.replyTarget && (!inputs_.replyTarget || inputs_.replyTarget->id != next.replyTarget->id);
  if (!sameConversation) {
    // The text typed so far belongs to the conversation it was typed in.
    draftTimer_.cancel();
    saveDraftNow();
    stopTyping();
  }
  // The swap comes after the save and the typing stop, since both read the conversation id from
  // inputs_.
  inputs_ = std::move(next);
  // An edit goes before a reply when both are new: it fills the field and takes the focus, so the
  // reply needs no step of its own.
  if (newEdit) {
    const std::string text = composerEmojiCatalog().compressTokensForComposer(inputs_.editTarget->text.value_or(""));
    const int end = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
    field_.setValue({text, end, end});
    field_.requestFocus();
  } else if (newReply) {
    field_.requestFocus();
  }
  host_.changed();
}

// The field may hold emoji placeholders in place of tokens. Drafts, sends and the empty check go
// through this expanded form, so they do not depend on how the field shows an emoji.
std::string ComposerController::expandedText() const {
  return composerEmojiCatalog().expandComposerPlaceholders(field_.value().text);
}

std::optional<std::string> ComposerController::replyToId() const {
  // A reply target with an empty id counts as no reply.
  if (inputs_.replyTarget && !inputs_.replyTarget->id.empty()) return inputs_.replyTarget->id;
  return std::nullopt;
}

void ComposerController::onFieldChanged() {
  ComposerTextValue v = field_.value();
  const std::string expanded = composerEmojiCatalog().expandComposerPlaceholders(v.text);
  if (expanded != v.text) {
    v.text = expanded;
    field_.setValue(v);
    return;  // the field reports the expanded text again
  }
  // The field may also report when its text is the same, for instance after the controller's own
  // writes. Such a report redraws the host but saves no draft and sends no typing signal.
  const bool textChanged = !lastText_ || *lastText_ != v.text;
  lastText_ = v.text;
  if (textChanged) {
    scheduleDraftSave();
    // Text typed during a send is still saved as a draft, but sends no typing signals.
    if (!busy_) {
      if (!v.text.empty()) {
        emitTypingStart();
        // Each change sets the timer again, so the stop goes out only after a pause of
        // kTypingStop.
        typingStop_ = platform::Timer::once(kTypingStop, [this] { stopTyping(); });
      } else {
        typingStop_.cancel();
        typingRepeat_.cancel();
        stopTyping();
      }
    }
  }
  host_.changed();
}

void ComposerController::scheduleDraftSave() {
  // Replacing the timer with each change means a run of quick keystrokes ends in one write.
  draftTimer_ = platform::Timer::once(kDraftDebounce, [this] { saveDraftNow(); });
}

// Text, reply and edit id are read at the moment of the call, so it must run before inputs_ or the
// field change to something else. An empty field is saved too, and restoreDraft passes over a
// draft with empty text.
void ComposerController::saveDraftNow() {
  if (!db_) return;
  std::optional<std::string> editingId;
  if (inputs_.editTarget) editingId = inputs_.editTarget->id;
  saveDraftQuietly(db_, inputs_.conversationId, expandedText(), replyToId(), editingId).detach();
}

void ComposerController::emitTypingStart() {
  // The flag keeps each further keystroke from sending another start. It is set with or without a
  // socket, and the repeat looks the socket up again, so a connection made later can still carry
  // the signal.
  if (!typingSent_) {
    if (auto socket = container_.read(socketProvider)) socket->emitTyping(inputs_.conversationId, true);
    typingSent_ = true;
  }
  typingRepeat_ = platform::Timer::periodic(kTypingRepeat, [this] {
    if (!typingSent_) return;
    if (auto socket = container_.read(socketProvider)) socket->emitTyping(inputs_.conversationId, true);
  });
}

void ComposerController::stopTyping() {
  typingStop_.cancel();
  typingRepeat_.cancel();
  // A stop goes out only when a start is on record, so calling this twice, or with nothing typed,
  // sends nothing.
  if (!typingSent_) return;
  typingSent_ = false;
  if (auto socket = container_.read(socketProvider)) socket->emitTyping(inputs_.conversationId, false);
}

// Ends the typing state on this side only: the timers stop and the flag is cleared, but no stop
// signal is sent. runTextSend chooses between this and stopTyping.
void ComposerController::releaseTypingWithoutStop() {
  typingStop_.cancel();
  typingRepeat_.cancel();
  typingSent_ = false;
}

void ComposerController::onEnter(EnterKind kind) {
  switch (kind) {
    case EnterKind::shift:
      insertTextAtCursor("\n");
      return;
    case EnterKind::control:
      // During a send Enter is dropped, not queued; the text typed meanwhile stays in the field.
      if (!busy_) tasks_.spawn([this] { return sendTextWithEffect(); });
      return;
    case EnterKind::plain:
      if (!busy_) tasks_.spawn([this] { return sendText(); });
      return;
  }
}

void ComposerController::insertTextAtCursor(const std::string& text) {
  // The namespace is spelled out because the method hides the free function of the same name. The
  // mention methods below do it for the same reason.
  field_.setValue(vantrel::insertTextAtCursor(field_.value(), text));
}

void ComposerController::applyFormat(ChatFormatKind kind) {
  field_.setValue(applyChatFormatToComposer(field_.value(), kind));
  field_.requestFocus();
  host_.changed();
}

bool ComposerController::isBotDirectChat() const {
  if (!inputs_.conversation || inputs_.conversation->isGroup()) return false;
  const std::string me = container_.read(signedInUserIdProvider);
  for (const auto& id : inputs_.conversation->members) {
    // The first member other than the signed-in user decides. A user who is not known yet counts
    // as no bot.
    if (id == me) continue;
    const auto user = container_.read(userByIdProvider(id));
    return user && user->isBot;
  }
  return false;
}

std::vector<AppUser> ComposerController::mentionSuggestions() const {
  // This check comes first because the conversation is dereferenced below. While the user list has
  // no value, the result is empty.
  if (!isGroup()) return {};
  const auto& users = container_.read(usersProvider);
  if (!users.hasValue()) return {};
  return vantrel::mentionSuggestions(field_.value(), true, users.value(), inputs_.conversation->members,
                                     container_.read(signedInUserIdProvider));
}

void ComposerController::applyMention(const AppUser& user) {
  if (auto next = vantrel::applyMention(field_.value(), user)) field_.setValue(*next);
  host_.changed();
}

void ComposerController::cancelEdit() {
  field_.setValue({"", 0, 0});
  host_.cancelEdit();
}

void ComposerController::prepareForSend() {
  // A save still waiting would otherwise run after the clear and write to the draft again.
  draftTimer_.cancel();
  // Set before the field is emptied, so the field's report finds no text change and neither
  // schedules a draft save nor touches the typing state.
  lastText_ = std::string();
  field_.setValue({"", 0, 0});
  if (db_) clearDraftQuietly(db_, inputs_.conversationId).detach();
}

std::string ComposerController::sendErrorText(const std::exception_ptr& error) {
  // Rethrowing is how the stored exception is sorted by type. The two encryption cases get their
  // own advice for the user, and the rest goes to the general error text.
  try {
    std::rethrow_exception(error);
  } catch (const E2ePartnerKeysMissing&) {
    return AppLocalizations::of().pick(
        "Your contact needs to open Vantrel once before encrypted messages can be sent.",
        "A partnerednek legalább egyszer meg kell nyitnia a Vantrel-t, mielőtt titkosított üzenetet küldhetsz.");
  } catch (const KeyringUnavailable&) {
    return AppLocalizations::of().pick(
        "The keyring is locked: encrypted messages wait until it is unlocked.",
        "A kulcstartó zárolva van: a titkosított üzenetek a feloldásig várnak.");
  } catch (...) {
    return sendErrorMessage(error);
  }
}

// Turns a false result into an exception, so that runTextSend has a single kind of failure to
// handle.
platform::Task<void> ComposerController::sendOrThrow(ComposerPayload payload) {
  auto t = send_(inputs_.conversationId, std::move(payload));
  const bool ok = co_await std::move(t);
  // No signed-in user: nothing was sent, so the text must not be lost.
  if (!ok) throw std::runtime_error("Not signed in");
}

platform::Task<void> ComposerController::runTextSend(std::function<platform::Task<void>()> action, std::string kind,
                                                     std::optional<std::string> restoreText, bool stopTypingOnSend) {
  if (busy_) co_return;
  // busy_ is set before the first wait, so a second Enter cannot start another send. It also comes
  // before the field is emptied, which keeps that change from sending typing signals.
  busy_ = true;
  if (stopTypingOnSend)
    stopTyping();
  else
    releaseTypingWithoutStop();
  const auto start = platform::clock().steadyNow();
  startSpinnerDiag(kind);
  prepareForSend();
  host_.changed();
  std::exception_ptr failure;
  try {
    // action is a by-value parameter and so lives in this coroutine's frame. The lambdas passed in
    // are coroutines that read their captures from it while they run, so it must not be moved away
    // or replaced before the wait ends.
    auto t = action();
    co_await platform::guarded(life_, std::move(t));
  } catch (...) {
    // The exception is kept and not handled here, so that clearing busy_ and taking the time are
    // written once for both outcomes.
    failure = std::current_exception();
  }
  busy_ = false;
  const long long elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - start).count();
  if (!failure) {
    stopSpinnerDiag(kind, {}, elapsed, true);
    host_.sent();
  } else {
    // Text typed while the send was running is not overwritten; the failed text returns only to an
    // empty field.
    if (restoreText && field_.value().text.empty()) {
      const std::string text = composerEmojiCatalog().compressTokensForComposer(*restoreText);
      const int end = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
      lastText_ = composerEmojiCatalog().expandComposerPlaceholders(text);  // the text coming back is no new typing
      field_.setValue({text, end, end});
      draftTimer_.cancel();
      // prepareForSend cleared the stored draft, and the preset lastText_ keeps the field's report
      // from scheduling a new save, so the returned text is saved directly.
      saveDraftNow();
    }
    stopSpinnerDiag(kind, errorWhat(failure), elapsed, false);
    host_.showSendError(sendErrorText(failure));
  }
  host_.changed();
}

platform::Task<void> ComposerController::sendText(std::optional<std::string> effect) {
  if (busy_) co_return;
  const std::string text = trimmed(expandedText());
  if (text.empty()) co_return;
  // Edit id, reply and mentions are copied before any wait. The inputs can change while the send
  // runs, and the message must keep the values it was sent with.
  const std::optional<std::string> editingId =
      inputs_.editTarget ? std::optional<std::string>(inputs_.editTarget->id) : std::nullopt;
  const std::optional<std::string> reply = replyToId();
  std::vector<std::string> mentions;
  if (isGroup()) {
    const auto& users = container_.read(usersProvider);
    // Without a loaded user list the message still goes out, just with no mentions.
    if (users.hasValue()) mentions = detectMentions(text, users.value());
  }
  // Commands are not looked for during an edit, so a message changed to "/help" is saved as that
  // text.
  if (!editingId) {
    if (auto cmd = tryParseComposerSlashCommand(text)) {
      if (cmd->command == ComposerSlashCommand::code) {
        // A code command with no argument sends nothing and stays in the field, so the argument
        // can still be added.
        if (cmd->argument.empty()) co_return;
        ComposerPayload payload = codePayload(cmd->argument, reply, mentions);
        auto action = [this, payload]() { return sendOrThrow(payload); };
        // The restore text is the whole input with its command, not the argument alone, so after a
        // failure Enter repeats the same action.
        auto run = runTextSend(std::move(action), "code", text, false);
        co_await std::move(run);
        co_return;
      }
      // lastText_ is not set ahead here, so the field's report counts as a change and the stored
      // draft follows the emptied field.
      field_.setValue({"", 0, 0});
      stopTyping();
      host_.changed();
      auto handle = handleSlashCommand(cmd->command);
      co_await std::move(handle);
      co_return;
    }
  }
  if (editingId) {
    auto action = [this, id = *editingId, text]() -> platform::Task<void> {
      // Emojis become tokens only in what is sent. The restore text is the one before this step,
      // so a failed edit returns as the user had it.
      const std::string upgraded = composerEmojiCatalog().upgradeUnicodeEmojisToTokens(text);
      auto& chat = platform::state::notifierOf(container_, chatProvider(inputs_.conversationId));
      co_await chat.edit(id, upgraded);
    };
    auto run = runTextSend(std::move(action), "edit", text, true);
    co_await std::move(run);
    co_return;
  }
  auto action = [this, text, reply, mentions, effect]() -> platform::Task<void> {
    // A bang code goes out as the image's share link once the image service confirms it.
    auto expand = expandZorvikBangCodeIfShare(composerEmojiCatalog().upgradeUnicodeEmojisToTokens(text));
    std::string body = co_await platform::guarded(life_, std::move(expand));
    TextPayloadInput in{std::move(body), reply, mentions, effect};
    auto t = sendOrThrow(textPayload(in));
    co_await std::move(t);
  };
  auto run = runTextSend(std::move(action), "text", text, false);
  co_await std::move(run);
}

// The picker is shown only when there is text and no edit is open. An edit goes straight to
// sendText, which has no use for an effect there.
platform::Task<void> ComposerController::sendTextWithEffect() {
  if (busy_) co_return;
  if (trimmed(expandedText()).empty()) co_return;
  if (inputs_.editTarget) {
    auto t = sendText();
    co_await std::move(t);
    co_return;
  }
  auto pick = host_.pickBubbleEffect();
  auto effect = co_await platform::guarded(life_, std::move(pick));
  // Closing the picker without a choice cancels the send and leaves the text in the field.
  if (!effect) co_return;
  // sendText reads the field again and repeats the busy and empty checks, because both may have
  // changed while the picker was open.
  auto t = sendText(effect);
  co_await std::move(t);
}

platform::Task<void> ComposerController::sendPresetText(std::string text) {
  if (busy_) co_return;
  const std::string t = trimmed(text);
  if (t.empty()) co_return;
  auto action = [this, t]() -> platform::Task<void> {
    auto s = sendOrThrow(presetTextPayload(composerEmojiCatalog().upgradeUnicodeEmojisToTokens(t)));
    co_await std::move(s);
  };
  // No restore text is passed: the preset did not come from the field, so a failure must not put
  // it there. The kind only labels the diagnostics.
  auto run = runTextSend(std::move(action), "car-quick-reply", std::nullopt, false);
  co_await std::move(run);
}

// Sends outside the text path: busy_, the field, the draft and the typing state are left alone, so
// a text being written is not disturbed. A false result becomes an exception here too, so both
// kinds of failure reach the user through the same catch block.
platform::Task<void> ComposerController::runQuickSend(std::function<platform::Task<bool>()> send) {
  try {
    auto t = send();
    const bool ok = co_await platform::guarded(life_, std::move(t));
    if (!ok) throw std::runtime_error("Not signed in");
    host_.sent();
  } catch (...) {
    host_.showSendError(sendErrorText(std::current_exception()));
  }
}

platform::Task<void> ComposerController::sendPayloadQuick(ComposerPayload payload) {
  // The lambda holds its own copy of the payload, and the conversation id is read when the send
  // starts.
  auto send = [this, payload]() { return send_(inputs_.conversationId, payload); };
  auto t = runQuickSend(std::move(send));
  co_await std::move(t);
}

platform::Task<void> ComposerController::handleSlashCommand(ComposerSlashCommand command) {
  switch (command) {
    case ComposerSlashCommand::help: {
      auto t = host_.showSlashHelp();
      co_await platform::guarded(life_, std::move(t));
      co_return;
    }
    case ComposerSlashCommand::settings: {
      auto t = host_.openSettings();
      co_await platform::guarded(life_, std::move(t));
      co_return;
    }
    case ComposerSlashCommand::logout: {
      // The count is taken before the question, because the warning text is built from it.
      auto count = unsentMessageCount(db_);
      const std::int64_t unsent = co_await platform::guarded(life_, std::move(count));
      const auto& t = AppLocalizations::of();
      auto ask = host_.confirm(t.pick("Sign out?", "Kijelentkezel?"), t.pick("Sign out", "Kijelentkezés"),
                               withUnsentMessagesLost(t.pick("You will need to sign in again on this device.",
                                                             "Ezen az eszközön újra be kell majd jelentkezned."),
                                                      unsent));
      if (!co_await platform::guarded(life_, std::move(ask))) co_return;
      auto out = host_.signOut();
      co_await platform::guarded(life_, std::move(out));
      // The view goes back to its first route only once sign-out has finished; if sign-out throws,
      // this line is not reached.
      host_.popToFirstRoute();
      co_return;
    }
    case ComposerSlashCommand::reset: {
      const auto& t = AppLocalizations::of();
      auto ask = host_.confirm(t.pick("Reset this device?", "Eszköz visszaállítása?"), t.pick("Reset and quit", "Visszaállítás és kilépés"),
                               t.pick("The local database is cleared and the app quits. Messages not sent yet and "
                                      "drafts will be lost.",
                                      "A helyi adatbázis törlődik, és az alkalmazás kilép. A még el nem küldött "
                                      "üzenetek és a piszkozatok elvesznek."));
      if (!co_await platform::guarded(life_, std::move(ask))) co_return;
      if (db_) {
        // A failed wipe is only logged. The user has agreed to the reset, and the app quits
        // whether the wipe worked or there was no database.
        try {
          co_await platform::guarded(life_, db_->clear());
          co_await platform::guarded(life_, db_->vacuum());
        } catch (const std::exception& e) {
          logLine(std::string("Composer /reset local DB wipe failed: ") + e.what());
        }
      }
      host_.quitApp();
      co_return;
    }
    // sendText handles this command itself as a message and does not pass it on; the case keeps
    // the switch complete.
    case ComposerSlashCommand::code:
      co_return;
  }
}

void ComposerController::startSpinnerDiag(const std::string& kind) {
  // Fires once if a send takes kSpinnerDiag or longer, while it is still running, so a send that
  // hangs leaves a trace too. kind is captured by value because the caller's string may be gone by
  // then.
  spinnerDiag_ = platform::Timer::once(kSpinnerDiag, [this, kind] {
    if (busy_)
      logComposerSendSuspicious("Send spinner still active \u2265" + std::to_string(kSpinnerDiag.count()) + "ms (" + kind +
                                ") | " + spinnerDiagContext());
  });
}

void ComposerController::stopSpinnerDiag(const std::string& kind, const std::string& error, long long elapsedMs, bool ok) {
  spinnerDiag_.cancel();
  // A success goes to the logger with its time, and that call tells whether it was slow. A failure
  // is logged whatever time it took, with the error text in place of the connection state.
  if (ok)
    logComposerSendIfSlow(elapsedMs, "Send spinner slow (" + kind + ") ok in " + std::to_string(elapsedMs) + "ms | " +
                                         spinnerDiagContext());
  else
    logComposerSendSuspicious("Send spinner failed (" + kind + ") in " + std::to_string(elapsedMs) + "ms: " + error);
}

std::string ComposerController::spinnerDiagContext() const {
  // Only the first eight characters of the id go into the log, and a shorter id is taken whole.
  const std::string& id = inputs_.conversationId;
  const auto socket = container_.read(socketProvider);
  const auto link = container_.read(networkLinkProvider);
  const auto& outbox = container_.read(outboxCountProvider(id));
  return "conv=" + id.substr(0, 8) + "\u2026 airplane=" + boolText(container_.read(airplaneModeProvider)) +
         " cannotSend=" + boolText(container_.read(cannotSendProvider)) +
         " isOffline=" + boolText(container_.read(isOfflineProvider)) +
         " sessionOffline=" + boolText(container_.read(sessionOfflineFlagProvider)) +
         " socket=" + boolText(socket && socket->isConnected()) + " link=" + (link.checked ? boolText(link.hasLink) : "?") +
         " outbox=" + std::to_string(outbox.hasValue() ? outbox.value() : 0);
}

}  // namespace vantrel
