#pragma once
// Waits for an asynchronous provider's current load: its value once it is not loading (the kept
// value when a reload failed), or its failure when there is no value.
#include <memory>

#include "platform/async/completer.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

template <class P>
auto awaitAsyncValue(platform::state::ProviderContainer& c, const P& provider)
    -> platform::Task<std::remove_cvref_t<decltype(c.read(provider).value())>> {
  using T = std::remove_cvref_t<decltype(c.read(provider).value())>;
  const auto& now = c.read(provider);
  if (!now.isLoading()) {
    if (now.hasValue()) co_return now.value();
    if (now.hasError()) std::rethrow_exception(now.errorOrNull());
  }
  auto done = std::make_shared<platform::Completer<T>>();
  auto result = done->task();
  auto sub = c.listen(provider, [done](const auto*, const auto& next) {
    if (next.isLoading()) return;
    if (next.hasValue()) done->complete(next.value());
    else if (next.hasError()) done->fail(next.errorOrNull());
  });
  co_return co_await std::move(result);
}

}  // namespace vantrel
