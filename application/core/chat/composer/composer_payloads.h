#pragma once
// The maps the composer hands to ChatController::send, one writer per message type, keys in
// the order the server and the chat core read them: `type` first, optional keys left out
// (never null). `clientSendId` and `conversationId` are the controller's.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/sticker_ref.h"

namespace vantrel {

using ComposerPayload = nlohmann::ordered_json;

struct TextPayloadInput {
  std::string text;
  std::optional<std::string> replyToId;
  std::vector<std::string> mentions;
  std::optional<std::string> bubbleEffect;
};

ComposerPayload textPayload(const TextPayloadInput& in);
ComposerPayload presetTextPayload(const std::string& text);
// Code messages never carry an effect.
ComposerPayload codePayload(const std::string& body, const std::optional<std::string>& replyToId,
                            const std::vector<std::string>& mentions);
ComposerPayload stickerPayload(const StickerRef& sticker, const std::optional<std::string>& bubbleEffect);
// `type` is "image", "video", "audio" or "file"; the caption goes in trimmed, only when not blank.
ComposerPayload mediaPayload(const std::string& type, const nlohmann::ordered_json& media, const std::string& caption,
                             const std::optional<std::string>& replyToId, const std::optional<std::string>& bubbleEffect);
ComposerPayload galleryPayload(const std::string& type, const nlohmann::ordered_json& media,
                               const std::optional<std::string>& replyToId);

struct PositionFix {
  double lat = 0;
  double lng = 0;
  double altitude = 0;  // NaN when unknown
  double accuracy = 0;
  double speed = 0;
  double heading = 0;
  std::string capturedAtIso;  // UTC, ISO-8601
};
ComposerPayload locationPayload(const PositionFix& fix, const std::optional<std::string>& replyToId);

struct ContactCard {
  std::string displayName;
  std::vector<std::string> phones;
  std::vector<std::string> emails;
};
// A contact never carries a reply.
ComposerPayload contactPayload(const ContactCard& card);

}  // namespace vantrel
