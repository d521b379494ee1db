// Any input: a vault item as stored or synced (first byte 'i') or the opened metadata of one
// (anything else) either reads or fails with a ParseError; what reads writes back to the same
// record, so a row the app stored can always be read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "application/models/common/parse_error.h"
#include "application/models/vault/personal_vault_item.h"
#include "platform/json/bounded_json.h"

namespace {

using nlohmann::json;

void storedItem(const json& j) {
  vantrel::PersonalVaultItem first;
  try {
    first = vantrel::PersonalVaultItem::fromJson(j);
  } catch (const vantrel::ParseError&) {
    return;
  }
  // The stored form may drop precision the input had, once: after that it is stable.
  const auto again = vantrel::PersonalVaultItem::fromJson(json::parse(first.toJson().dump()));
  if (vantrel::PersonalVaultItem::fromJson(json::parse(again.toJson().dump())) != again) std::abort();
}

void openedMeta(const json& j) {
  vantrel::PersonalVaultMeta meta;
  try {
    meta = vantrel::PersonalVaultMeta::fromJson(j);
  } catch (const vantrel::ParseError&) {
    return;
  }
  if (vantrel::PersonalVaultMeta::fromJson(json::parse(meta.toJson().dump())) != meta) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  json j;
  if (platform::json::parseInto(rest, j) != platform::json::ParseOutcome::ok) return 0;
  if (data[0] == 'i')
    storedItem(j);
  else
    openedMeta(j);
  return 0;
}
