/*
 * Holds an optional value through one owning pointer, where null means empty. Copying duplicates
 * the value on the heap and moving hands over the pointer, so no two boxes share a value. Reading
 * through * or -> is unchecked and needs a value to be there; value() throws instead.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vantrel {

// An optional field that most records leave empty: a pointer wide, with the value on the heap
// when there is one (std::optional<std::string> is five pointers wide either way). It reads like
// std::optional<T> and converts to it, so fields switch without their readers changing.
template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): like std::optional
  // The last two conditions send another box or a std::optional<T> to its own constructor, which
  // keeps emptiness instead of building a T.
  template <class U = T>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, OptionalBox>) &&
             (!std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
  OptionalBox(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT
  OptionalBox(std::optional<T> value)  // NOLINT
      : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
  OptionalBox(const OptionalBox& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  // A moved-from box is empty, unlike a moved-from std::optional, which still has a value.
  OptionalBox(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(const OptionalBox& other) {
    // The copy is made before the old value is freed, so if copying throws, this box keeps what it
    // had.
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  OptionalBox& operator=(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(std::nullopt_t) {
    value_.reset();
    return *this;
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  const T& value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return value_ ? *value_ : T(std::forward<U>(fallback));
  }
  void reset() { value_.reset(); }
  template <class... A>
  T& emplace(A&&... args) {
    // The new value is complete before the old one goes, so args may refer to the old value. The
    // returned reference lasts until the box is next assigned, moved from or reset.
    value_ = std::make_unique<T>(std::forward<A>(args)...);
    return *value_;
  }

  // Each conversion copies the value, so changes to the result do not reach the box.
  operator std::optional<T>() const {  // NOLINT(google-explicit-constructor)
    return value_ ? std::optional<T>(*value_) : std::nullopt;
  }

  friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
    // If either side is empty the pointers are compared, and they are equal only when both are
    // null.
    return a.value_ && b.value_ ? *a.value_ == *b.value_ : a.value_ == b.value_;
  }
  friend bool operator==(const OptionalBox& a, std::nullopt_t) { return !a.value_; }
  friend bool operator==(const OptionalBox& a, const std::optional<T>& b) {
    return b ? a.value_ && *a.value_ == *b : !a.value_;
  }
  template <class U>
    requires(!std::is_same_v<U, OptionalBox> && !std::is_same_v<U, std::optional<T>> &&
             !std::is_same_v<U, std::nullopt_t>)
  friend bool operator==(const OptionalBox& a, const U& b) {
    return a.value_ && *a.value_ == b;
  }

 private:
  std::unique_ptr<T> value_;
};

using OptionalText = OptionalBox<std::string>;

}  // namespace vantrel
