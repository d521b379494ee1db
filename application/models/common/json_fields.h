#pragma once
// Internal to the records: typed reading of one decoded JSON object. Not for use outside
// application/models/.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"
#include "application/models/common/parse_error.h"

namespace vantrel::detail {

// Reads the keys of one object with the record's rules; every failure is a ParseError naming
// `record` and the key. With `steal` set the object belongs to the parse (the caller passed an
// rvalue) and long text values are moved out instead of copied.
class JsonFields {
 public:
  JsonFields(const nlohmann::json& obj, const char* record, bool steal);

  const char* record() const { return record_; }
  bool steals() const { return steal_; }

  // nullptr when the key is absent; a present null is returned as a null value.
  const nlohmann::json* find(const char* key) const;
  // The value when present and not null.
  const nlohmann::json* value(const char* key) const;

  std::string requireText(const char* key) const;
  std::optional<std::string> optText(const char* key) const;  // text or null
  std::string textOr(const char* key, std::string_view fallback) const;
  bool boolOr(const char* key, bool fallback) const;  // bool or null
  std::optional<bool> optBool(const char* key) const;
  std::optional<double> optNumber(const char* key) const;         // any number or null
  std::optional<std::int64_t> optWhole(const char* key) const;    // integer or null; a real fails
  std::optional<std::int64_t> optRounded(const char* key) const;  // number or null, halves away from 0
  std::optional<std::int64_t> optTruncated(const char* key) const;  // number or null, towards 0
  std::optional<std::string> jsonString(const char* key) const;     // _jsonString
  std::optional<std::int64_t> previewInt(const char* key) const;    // _previewJsonInt
  std::optional<std::string> textForm(const char* key) const;  // null: none; text as is; else dump
  // A list of text; absent or null gives an empty list unless `required`.
  std::vector<std::string> textList(const char* key, bool required = false) const;
  // Each element in its text form (text as is, anything else dumped).
  std::vector<std::string> textFormList(const char* key) const;
  Timestamp strictTime(const char* key) const;
  std::optional<Timestamp> lenientTime(const char* key) const;
  // The object at key (present and not null); a present non-object fails.
  const nlohmann::json* optObject(const char* key) const;
  // The list at key; absent or null gives nullptr, a present non-list fails.
  const nlohmann::json* optList(const char* key) const;

  // A nested record, moved out when this object is being stolen.
  template <class T>
  T nested(const nlohmann::json& v) const {
    if (steal_) return T::fromJson(std::move(const_cast<nlohmann::json&>(v)));
    return T::fromJson(v);
  }
  // A list of nested records; absent or null gives an empty list; every element must be an
  // object and one bad element fails the whole parse.
  template <class T>
  std::vector<T> nestedList(const char* key) const {
    std::vector<T> out;
    const nlohmann::json* list = optList(key);
    if (!list) return out;
    out.reserve(list->size());
    for (const auto& el : *list) {
      if (!el.is_object()) typeError(key, "a list of objects", el);
      out.push_back(nested<T>(el));
    }
    return out;
  }

  std::string take(const nlohmann::json& textValue) const;
  [[noreturn]] void typeError(const char* key, const char* expected, const nlohmann::json& got) const;
  [[noreturn]] void missing(const char* key, const char* expected) const;
  [[noreturn]] void formatError(const char* key, const char* reason) const;

 private:
  // A number or null at `key`: integers as they are, other numbers through `fromDouble`.
  std::optional<std::int64_t> optNumberAsWhole(const char* key,
                                               std::optional<std::int64_t> (*fromDouble)(double)) const;

  const nlohmann::json& obj_;
  const char* record_;
  bool steal_;
};

// Shared scalar rules, also used outside a JsonFields (list elements, nested values).
std::optional<std::string> jsonStringOf(const nlohmann::json& v);
std::optional<std::int64_t> previewJsonIntOf(const nlohmann::json& v);
std::string textFormOf(const nlohmann::json& v);
std::string_view trimmed(std::string_view s);
// Cuts `text` to at most `maxBytes`, never inside a UTF-8 sequence.
void capUtf8(std::string& text, std::size_t maxBytes);

// Writer helpers for ordered JSON.
template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace vantrel::detail
