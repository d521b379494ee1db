#pragma once
// A value the start-up bootstrap reads for its owner: the owner's default until the owner's step
// stored what it read. Tests put every preloaded value back to its default at once.
#include <functional>
#include <utility>

namespace vantrel {

void addPreloadReset(std::function<void()> reset);
void resetPreloadsForTesting();

template <class T>
class PreloadedValue {
 public:
  explicit PreloadedValue(T initial = T{}) : initial_(initial), value_(std::move(initial)) {
    addPreloadReset([this] { value_ = initial_; });
  }
  PreloadedValue(const PreloadedValue&) = delete;
  PreloadedValue& operator=(const PreloadedValue&) = delete;
  const T& get() const { return value_; }
  T& value() { return value_; }
  void set(T v) { value_ = std::move(v); }

 private:
  T initial_;
  T value_;
};

}  // namespace vantrel
