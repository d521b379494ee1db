#pragma once
#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace platform::state {

// The state of an asynchronous provider: loading, data or error. While it reloads after having
// had data, it stays loading and keeps the previous value (valueOrNull()).
template <class T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    AsyncValue v;
    v.loading_ = false;
    v.value_.emplace(std::move(value));
    return v;
  }
  static AsyncValue error(std::exception_ptr e) {
    AsyncValue v;
    v.loading_ = false;
    v.error_ = std::move(e);
    return v;
  }
  // Loading again, remembering the previous value.
  AsyncValue reloading() const {
    AsyncValue v = *this;
    v.loading_ = true;
    v.error_ = nullptr;
    return v;
  }

  bool isLoading() const { return loading_; }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return error_ != nullptr; }
  bool hasData() const { return !loading_ && !error_ && value_.has_value(); }
  const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
  // The value; rethrows the error; throws std::logic_error while loading without a value.
  const T& value() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("AsyncValue has no value yet");
    return *value_;
  }
  std::exception_ptr errorOrNull() const { return error_; }

  template <class FData, class FLoading, class FError>
  auto when(FData onData, FLoading onLoading, FError onError) const {
    if (loading_) return onLoading();
    if (error_) return onError(error_);
    return onData(*value_);
  }

  friend bool operator==(const AsyncValue& a, const AsyncValue& b)
    requires std::equality_comparable<T>
  {
    return a.loading_ == b.loading_ && a.error_ == b.error_ && a.value_ == b.value_;
  }

 private:
  AsyncValue() = default;
  bool loading_ = true;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace platform::state
