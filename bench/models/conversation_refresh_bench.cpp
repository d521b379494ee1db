// A conversation list refresh after one message, as the worker reads it: the answer's 2,000
// elements walked by text against the answer before, one of them changed. Beside it, the same
// answer parsed whole, as a first read is.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>

#include "application/core/data/conversation_list.h"
#include "platform/json/bounded_json.h"

namespace {

using nlohmann::json;

constexpr int kConversations = 2000;

json element(int i, int unread) {
  return {{"id", "c_" + std::to_string(100000 + i) + "abcd"},
          {"type", "direct"},
          {"members", {"u_me12345678", "u_" + std::to_string(100000 + i) + "peer"}},
          {"createdBy", "u_me12345678"},
          {"lastMessageAt", "2026-12-30T10:00:00.000Z"},
          {"lastMessagePreview", "A preview of the last message, some sixty characters long, " + std::to_string(i)},
          {"lastMessageType", "text"},
          {"unreadCount", unread},
          {"e2eEnabled", false}};
}

// Two answers one changed element apart, read in turn.
const std::string& answer(int which) {
  static const std::array<std::string, 2> texts = [] {
    json a = json::array(), b = json::array();
    for (int i = 0; i < kConversations; ++i) {
      a.push_back(element(i, 0));
      b.push_back(element(i, i == 0 ? 1 : 0));
    }
    return std::array<std::string, 2>{json{{"conversations", a}}.dump(), json{{"conversations", b}}.dump()};
  }();
  return texts[which];
}

vantrel::ConversationListUpdate read(const vantrel::ConversationList* previous,
                                     std::shared_ptr<const vantrel::ConversationAnswerTexts> texts, int which) {
  std::string text = answer(which);
  vantrel::ConversationListReader reader(previous, "bench", false, std::move(texts));
  if (platform::json::readListElements(text, "conversations", reader) != platform::json::ListOutcome::ok) std::abort();
  return std::move(reader).finish();
}

void BM_ConversationRefreshByText(benchmark::State& state) {
  auto last = read(nullptr, nullptr, 0);
  int which = 1;
  for (auto _ : state) {
    auto next = read(&last.list, last.texts, which);
    benchmark::DoNotOptimize(next.list.size());
    last = std::move(next);
    which ^= 1;
  }
}
BENCHMARK(BM_ConversationRefreshByText)->Unit(benchmark::kMillisecond);

void BM_ConversationListParsedWhole(benchmark::State& state) {
  for (auto _ : state) {
    auto next = read(nullptr, nullptr, 0);
    benchmark::DoNotOptimize(next.list.size());
  }
}
BENCHMARK(BM_ConversationListParsedWhole)->Unit(benchmark::kMillisecond);

}  // namespace
