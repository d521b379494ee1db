// Any JSON text: the records either parse, write back to the same record, or throw ParseError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "application/models/social/conversation.h"
#include "application/models/chat/message.h"
#include "application/models/common/parse_error.h"
#include "application/models/common/record_list.h"
#include "application/models/social/user_connection.h"

namespace {

template <class T>
void tryRecord(const nlohmann::json& j) {
  try {
    T record = T::fromJson(j);
    T copy = T::fromJson(nlohmann::json(j));
    (void)copy;
    if constexpr (requires { record.toJson(); }) {
      // The written form must read back to the same written form.
      auto written = record.toJson();
      auto again = T::fromJson(nlohmann::json::parse(written.dump()));
      if (again.toJson() != written) std::abort();
    }
  } catch (const vantrel::ParseError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto j = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return 0;
  tryRecord<vantrel::Message>(j);
  tryRecord<vantrel::Conversation>(j);
  tryRecord<vantrel::AppUser>(j);
  tryRecord<vantrel::UserConnection>(j);
  if (j.is_array()) {
    try {
      (void)vantrel::readRecordList<vantrel::Message>(j, "messages");
    } catch (const vantrel::ParseError&) {
    }
  }
  return 0;
}
