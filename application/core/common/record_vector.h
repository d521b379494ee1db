#pragma once
// A list of records as state. The records have no equality, so the list must not claim one
// (std::vector's operator== would fail to instantiate in the container's change check): every
// publish counts as a change.
#include <vector>

namespace vantrel {

template <class T>
class RecordVector : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  RecordVector() = default;
  RecordVector(std::vector<T> v) : std::vector<T>(std::move(v)) {}  // NOLINT: implicit on purpose
  bool operator==(const RecordVector&) const = delete;
};

}  // namespace vantrel
