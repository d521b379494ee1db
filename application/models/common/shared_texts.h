#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

// An unchanging list of texts (the member or admin ids of a conversation) whose storage equal
// lists share: thousands of groups of the same people hold one copy of their ids, where each
// record used to hold its own. A value that reads as the vector it holds.
class SharedTexts {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;

  SharedTexts() = default;
  SharedTexts(std::vector<std::string> texts);  // NOLINT(google-explicit-constructor): reads as a vector
  SharedTexts(std::initializer_list<std::string> texts) : SharedTexts(std::vector<std::string>(texts)) {}

  // The same texts, sharing the copy of an equal list that another holder (on any thread) got
  // this way, while any holds it. Lists of two or fewer are kept as they are: a direct chat's
  // pair is its own, and a table entry for it would cost more than it saves.
  static SharedTexts interned(std::vector<std::string> texts);

  const std::vector<std::string>& get() const;
  operator const std::vector<std::string>&() const { return get(); }  // NOLINT(google-explicit-constructor)
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  std::size_t size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  const std::string& operator[](std::size_t i) const { return get()[i]; }
  const std::string& front() const { return get().front(); }
  const std::string& back() const { return get().back(); }

  // Whether both hold one copy, for tests.
  bool sharesStorageWith(const SharedTexts& other) const { return texts_ && texts_ == other.texts_; }

  friend bool operator==(const SharedTexts& a, const SharedTexts& b) {
    return a.texts_ == b.texts_ || a.get() == b.get();
  }
  friend bool operator==(const SharedTexts& a, const std::vector<std::string>& b) { return a.get() == b; }

 private:
  std::shared_ptr<const std::vector<std::string>> texts_;  // none when empty
};

}  // namespace vantrel
