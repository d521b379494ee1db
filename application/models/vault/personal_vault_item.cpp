/*
 * Converts vault items and their metadata to and from JSON, and makes the changed copies that
 * represent local edits. An item nests its metadata under "meta", so both toJson functions must
 * stay in step with their fromJson. Edits leave the original untouched and return a new value.
 */
#include "application/models/vault/personal_vault_item.h"

#include "application/models/common/json_fields.h"

namespace vantrel {

using nlohmann::ordered_json;

nlohmann::ordered_json PersonalVaultMeta::toJson() const {
  ordered_json j = ordered_json::object();
  // Presence decides, not the value: a size of 0 is written, an absent size leaves no key.
  if (mimeType) j["mimeType"] = *mimeType;
  if (name) j["name"] = *name;
  if (size) j["size"] = *size;
  if (width) j["width"] = *width;
  if (height) j["height"] = *height;
  if (durationMs) j["durationMs"] = *durationMs;
  j["keepOffline"] = keepOffline;
  return j;
}

PersonalVaultMeta PersonalVaultMeta::fromJson(const nlohmann::json& j) {
  detail::JsonFields f(j, "PersonalVaultMeta", false);
  PersonalVaultMeta m;
  m.mimeType = f.optText("mimeType");
  m.name = f.optText("name");
  m.size = f.optWhole("size");
  m.width = f.optWhole("width");
  m.height = f.optWhole("height");
  m.durationMs = f.optWhole("durationMs");
  m.keepOffline = f.boolOr("keepOffline", false);
  return m;
}

PersonalVaultMeta PersonalVaultMeta::copyWith(bool keep) const {
  PersonalVaultMeta m = *this;
  m.keepOffline = keep;
  return m;
}

nlohmann::ordered_json PersonalVaultItem::toJson() const {
  ordered_json j = ordered_json::object();
  j["id"] = id;
  j["type"] = type;
  j["blobUrl"] = blobUrl;
  if (thumbUrl) j["thumbUrl"] = *thumbUrl;
  j["blobNonce"] = blobNonce;
  if (thumbNonce) j["thumbNonce"] = *thumbNonce;
  j["meta"] = meta.toJson();
  j["createdAt"] = formatIsoTime(createdAt);
  j["updatedAtMs"] = updatedAtMs;
  j["dirty"] = dirty;
  j["deleted"] = deleted;
  return j;
}

PersonalVaultItem PersonalVaultItem::fromJson(const nlohmann::json& j) {
  detail::JsonFields f(j, "PersonalVaultItem", false);
  PersonalVaultItem i;
  i.id = f.requireText("id");
  i.type = f.requireText("type");
  i.blobUrl = f.requireText("blobUrl");
  i.thumbUrl = f.optText("thumbUrl");
  i.blobNonce = f.requireText("blobNonce");
  i.thumbNonce = f.optText("thumbNonce");
  // A missing meta, or one that is not an object, leaves the default metadata. Inside an object, a
  // field of the wrong kind still fails the whole item.
  if (const auto* m = f.find("meta"); m && m->is_object()) i.meta = PersonalVaultMeta::fromJson(*m);
  i.createdAt = f.strictTime("createdAt");
  // Must follow createdAt, which supplies the fallback: an item created ten seconds after the
  // epoch and lacking updatedAtMs gets 10000.
  i.updatedAtMs = f.optWhole("updatedAtMs").value_or(toEpochMs(i.createdAt));
  i.dirty = f.boolOr("dirty", false);
  i.deleted = f.boolOr("deleted", false);
  return i;
}

PersonalVaultItem PersonalVaultItem::copyWith(std::int64_t at, std::optional<PersonalVaultMeta> newMeta,
                                              std::optional<bool> newDeleted) const {
  PersonalVaultItem i = *this;
  i.updatedAtMs = at;
  // Replaces the metadata as a whole, without merging. To change only keepOffline, pass the result
  // of meta.copyWith.
  if (newMeta) i.meta = std::move(*newMeta);
  if (newDeleted) i.deleted = *newDeleted;
  // Set even when only the time changes; no argument of this method can clear it.
  i.dirty = true;
  return i;
}

}  // namespace vantrel
