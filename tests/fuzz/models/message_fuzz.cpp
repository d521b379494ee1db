// Any JSON text: the records either parse, write back to the same record, or throw ParseError;
// and as one message of a page between two good ones, it never costs the page its neighbours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/social/conversation.h"
#include "application/models/chat/message.h"
#include "application/models/common/parse_error.h"
#include "application/models/common/record_list.h"
#include "application/models/social/user_connection.h"
#include "platform/http/request.h"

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

constexpr const char* kGood =
    R"({"id":"%s","conversationId":"c1","senderId":"u1","type":"text","text":"t","createdAt":"2024-05-01T10:00:00Z"})";

std::string good(const char* id) {
  std::string s = kGood;
  s.replace(s.find("%s"), 2, id);
  return s;
}

// The input as one element of a page, read the way the chat reads a page: every readable
// neighbour survives in its order. Only input that is one JSON value on its own is spliced in
// (the SAX check does not recurse), so it cannot change the page's shape.
void pageSurvives(const std::uint8_t* data, std::size_t size) {
  if (!nlohmann::json::accept(data, data + size)) return;
  const std::string text = R"({"messages":[)" + good("before") + "," +
                           std::string(reinterpret_cast<const char*>(data), size) + "," + good("after") + "]}";
  nlohmann::json page = platform::http::json::parseOrNull(text);
  if (!page.is_object()) return;  // a text that is not UTF-8: the whole body is not JSON
  std::vector<vantrel::Message> read;
  try {
    read = vantrel::readRecordList<vantrel::Message>(std::move(page["messages"]), "messages");
  } catch (...) {
    std::abort();
  }
  if (read.size() < 2 || read.front().id != "before" || read.back().id != "after") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pageSurvives(data, size);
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
