#pragma once

#include <utility>

#include "application/models/common/optional_box.h"

namespace vantrel {

// A value kept on the heap when there is one: a record's field that most records leave empty
// costs a pointer, not its whole size. Copied and compared by value; an empty box reads as a
// default-made T.
template <class T>
class BoxedValue {
 public:
  const T& operator*() const { return value_ ? *value_ : none(); }
  const T* operator->() const { return &**this; }
  bool holdsValue() const { return value_.has_value(); }
  // The value to change, made first when there is none.
  T& edit() {
    if (!value_) value_.emplace();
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
  OptionalBox<T> value_;
};

}  // namespace vantrel
