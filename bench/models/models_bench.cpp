// Parse speed of a page of server messages, from JSON text to records.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "application/models/common/record_list.h"
#include "bench/models/message_fixture.h"

namespace {

using nlohmann::json;

constexpr std::size_t kMessages = 10000;

const std::string& fixture() {
  static const std::string text = benchfixture::serverMessagesJson(kMessages);
  return text;
}

void report(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fixture().size()));
}

// The whole road: text -> DOM -> records, moving the texts out of the DOM.
void BM_TextToMessages(benchmark::State& state) {
  const auto& text = fixture();
  for (auto _ : state) {
    auto messages = vantrel::readRecordList<vantrel::Message>(json::parse(text), "messages");
    benchmark::DoNotOptimize(messages.data());
  }
  report(state);
}
BENCHMARK(BM_TextToMessages)->Unit(benchmark::kMillisecond);

// The JSON decoding alone, for comparison.
void BM_TextToDom(benchmark::State& state) {
  const auto& text = fixture();
  for (auto _ : state) {
    auto dom = json::parse(text);
    benchmark::DoNotOptimize(dom.size());
  }
  report(state);
}
BENCHMARK(BM_TextToDom)->Unit(benchmark::kMillisecond);

// Records from an already decoded DOM that the caller keeps (texts are copied).
void BM_DomToMessagesCopying(benchmark::State& state) {
  const json dom = json::parse(fixture());
  for (auto _ : state) {
    auto messages = vantrel::readRecordList<vantrel::Message>(dom, "messages");
    benchmark::DoNotOptimize(messages.data());
  }
  report(state);
}
BENCHMARK(BM_DomToMessagesCopying)->Unit(benchmark::kMillisecond);

// Records from a DOM the parse may consume (texts are moved).
void BM_DomToMessagesMoving(benchmark::State& state) {
  const json dom = json::parse(fixture());
  for (auto _ : state) {
    state.PauseTiming();
    json copy = dom;
    state.ResumeTiming();
    auto messages = vantrel::readRecordList<vantrel::Message>(std::move(copy), "messages");
    benchmark::DoNotOptimize(messages.data());
    state.PauseTiming();
    messages.clear();
    copy = nullptr;
    state.ResumeTiming();
  }
  report(state);
}
BENCHMARK(BM_DomToMessagesMoving)->Unit(benchmark::kMillisecond);

// The storage form back to text.
void BM_MessagesToText(benchmark::State& state) {
  auto messages = vantrel::readRecordList<vantrel::Message>(json::parse(fixture()), "messages");
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& m : messages) bytes += m.toJson().dump().size();
    benchmark::DoNotOptimize(bytes);
  }
  report(state);
}
BENCHMARK(BM_MessagesToText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
