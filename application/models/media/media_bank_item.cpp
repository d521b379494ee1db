/*
 * Builds a media bank item from JSON, with both overloads sharing one reader that hands the nested
 * payload to MediaInfo.
 */
#include "application/models/media/media_bank_item.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

MediaBankItem read(const detail::JsonFields& f) {
  // Checked before the other fields, so an item that lacks both its media and its id fails with
  // the media error.
  const auto* media = f.find("media");
  if (!media || !media->is_object())
    throw ParseError(f.record(), "media", "Media bank item missing media payload", ParseError::Kind::format);
  MediaBankItem item;
  item.id = f.requireText("id");
  item.type = f.requireText("type");
  item.media = f.nested<MediaInfo>(*media);
  item.createdAt = f.strictTime("createdAt");
  return item;
}

}  // namespace

MediaBankItem MediaBankItem::fromJson(const nlohmann::json& j) { return read({j, "MediaBankItem", false}); }
MediaBankItem MediaBankItem::fromJson(nlohmann::json&& j) { return read({j, "MediaBankItem", true}); }

}  // namespace vantrel
