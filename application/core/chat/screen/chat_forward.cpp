/*
 * Sends copies of the chosen messages into one conversation, one after another, and words the
 * outcome for the user. forwardMessages sorts the messages, asks forwardBlockFor about each,
 * builds a payload for those that pass and waits for each send before starting the next. The
 * counts and flags gather in a ForwardReport, from which forwardToast picks its text.
 */
#include "application/core/chat/screen/chat_forward.h"

#include <algorithm>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/e2e_service.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

bool holdsFileKey(const std::optional<MediaInfo>& media) {
  if (!media) return false;
  // A key that is present but empty counts as no key.
  auto set = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  return media->encryptedFile || set(media->fileKey) || set(media->hqFileKey);
}

}  // namespace

ForwardBlock forwardBlockFor(const Message& m, bool targetEndToEnd) {
  // The payload never carries an album, so ChatController::send would refuse it.
  if (m.deleted || m.type == "system" || m.type == "galleryAlbum") return ForwardBlock::cannotSend;
  if (!targetEndToEnd && holdsFileKey(m.media)) return ForwardBlock::encryptedFileKey;
  return ForwardBlock::none;
}

json forwardPayload(const Message& m) {
  json p = json::object();
  p["type"] = m.type;
  // A text or code message without text sends an explicit null; for other types the field is left
  // out even when the message has text.
  if (m.type == "text" || m.type == "code") p["text"] = m.text ? json(*m.text) : json();
  if (m.media) p["media"] = m.media->toJson();
  if (m.location) p["location"] = m.location->toJson();
  if (m.contact) p["contact"] = {{"name", m.contact->name}, {"phones", m.contact->phones}, {"emails", m.contact->emails}};
  if (m.sticker) {
    json s = {{"packId", m.sticker->packId}, {"file", m.sticker->file}};
    if (m.sticker->size) s["size"] = *m.sticker->size;
    p["sticker"] = std::move(s);
  }
  if (m.emoji) {
    json e = {{"packId", m.emoji->packId}, {"id", m.emoji->id}};
    if (m.emoji->label) e["label"] = *m.emoji->label;
    p["emoji"] = std::move(e);
  }
  p["forwarded"] = true;
  return p;
}

std::string forwardScreenTitle(std::size_t count) {
  return count < 2 ? std::string("Forward to...") : "Forward " + std::to_string(count) + " messages";
}

std::vector<Message> forwardOrder(std::vector<Message> messages) {
  // The stable sort keeps the given order for messages with equal createdAt.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
  return messages;
}

ForwardToast forwardToast(const ForwardReport& r, const std::string& targetTitle, bool hungarian) {
  // A failure outranks the counts: two messages sent before the third throws still give "Forward
  // failed".
  if (r.failed) return {ForwardToastKind::error, "Forward failed"};
  if (r.everythingSent()) return {ForwardToastKind::success, "Forwarded to " + targetTitle};
  const std::string keyText = hungarian
                                  ? "Titkosított fájl nem továbbítható végpontok közötti titkosítás nélküli csevegésbe"
                                  : "Encrypted files can't be forwarded to a chat without end-to-end encryption";
  // An empty forward also ends here, since everythingSent needs at least one sent message.
  if (r.sent == 0) {
    if (r.fileKeyRefused) return {ForwardToastKind::error, keyText};
    return {ForwardToastKind::error,
            hungarian ? "Nem továbbítva: ezek az üzenetek nem küldhetők el" : "Not forwarded: these messages can't be sent"};
  }
  // Here some were sent and some were not. With 3 sent and 1 held back for its key, the text says
  // 1 could not be sent and adds the key reason in brackets.
  std::string text = hungarian ? "Továbbítva ide: " + targetTitle + "; " + std::to_string(r.notSent) + " nem küldhető el"
                               : "Forwarded to " + targetTitle + "; " + std::to_string(r.notSent) + " could not be sent";
  if (r.fileKeyRefused) text += " (" + keyText + ")";
  return {ForwardToastKind::info, text};
}

// The id and the messages are taken by value, so the coroutine owns them across its suspensions.
// The container is only referenced and must outlive the task.
Task<ForwardReport> forwardMessages(platform::state::ProviderContainer& container, std::string targetConversationId,
                                    std::vector<Message> messages) {
  ForwardReport report;
  const bool targetE2e = container.read(e2eEnabledForConversationProvider(targetConversationId));
  auto& chat = platform::state::notifierOf(container, chatProvider(targetConversationId));
  for (const Message& m : forwardOrder(std::move(messages))) {
    const ForwardBlock block = forwardBlockFor(m, targetE2e);
    if (block != ForwardBlock::none) {
      ++report.notSent;
      if (block == ForwardBlock::encryptedFileKey) report.fileKeyRefused = true;
      continue;
    }
    json payload = forwardPayload(m);
    try {
      auto send = chat.send(std::move(payload));
      // A false result is counted as not sent and the loop goes on; only an exception ends the
      // forward.
      const bool queued = co_await std::move(send);
      (queued ? report.sent : report.notSent) += 1;
    } catch (const platform::OwnerGone&) {
      // OwnerGone leaves the task as an exception instead of becoming a failed report.
      throw;
    } catch (const std::exception&) {
      // The message that threw and those after it are not added to notSent. If the third of five
      // throws, the report has sent 2, notSent 0 and failed set.
      report.failed = true;
      break;
    }
  }
  co_return report;
}

}  // namespace vantrel
