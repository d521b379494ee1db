#pragma once

#include <memory>

namespace vantrel {

// A value kept on the heap when there is one: a record's field that most records leave empty
// costs a pointer, not its whole size. Copied and compared by value; an empty box reads as a
// default-made T.
template <class T>
class BoxedValue {
 public:
  BoxedValue() = default;
  BoxedValue(const BoxedValue& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  BoxedValue(BoxedValue&&) noexcept = default;
  BoxedValue& operator=(const BoxedValue& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  BoxedValue& operator=(BoxedValue&&) noexcept = default;

  const T& operator*() const { return value_ ? *value_ : none(); }
  const T* operator->() const { return &**this; }
  bool holdsValue() const { return value_ != nullptr; }
  // The value to change, made first when there is none.
  T& edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }
  // Kept only when it differs from a default-made T.
  void set(T value) {
    if (value == T{})
      value_.reset();
    else
      edit() = std::move(value);
  }

  friend bool operator==(const BoxedValue& a, const BoxedValue& b) { return *a == *b; }

 private:
  static const T& none() {
    static const T empty{};
    return empty;
  }
  std::unique_ptr<T> value_;
};

}  // namespace vantrel
