#include "application/models/common/json_fields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vantrel::detail {
namespace {

using nlohmann::json;

// A text form that never throws on invalid UTF-8 in a programmatically built value.
std::string dumpOf(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// 2^63 as a double: the first value past the int64 range.
constexpr double kInt64Limit = 9223372036854775808.0;

bool fitsInt64(double d) { return std::isfinite(d) && d > -kInt64Limit && d < kInt64Limit; }

std::optional<std::int64_t> integerOf(const json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  return v.get<std::int64_t>();
}

std::optional<std::int64_t> roundHalfAway(double d) {
  double r = std::round(d);  // halves away from zero
  if (!fitsInt64(r)) return std::nullopt;
  return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> parseWhole(std::string_view s) {
  s = trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t out = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return out;
}

}  // namespace

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

void capUtf8(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

std::string textFormOf(const json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>();
  return dumpOf(v);
}

std::optional<std::string> jsonStringOf(const json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty()) return std::nullopt;
    return s;
  }
  return dumpOf(v);
}

std::optional<std::int64_t> previewJsonIntOf(const json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_number_integer()) return integerOf(v);
  if (v.is_number_float()) return roundHalfAway(v.get<double>());
  if (v.is_string()) return parseWhole(v.get_ref<const std::string&>());
  return parseWhole(dumpOf(v));
}

JsonFields::JsonFields(const json& obj, const char* record, bool steal)
    : obj_(obj), record_(record), steal_(steal) {
  if (!obj.is_object())
    throw ParseError(ParseError::Kind::type, record, "", std::string("expected an object, got ") + obj.type_name());
}

const json* JsonFields::find(const char* key) const {
  auto it = obj_.find(std::string_view(key));
  return it == obj_.end() ? nullptr : &*it;
}

const json* JsonFields::value(const char* key) const {
  const json* v = find(key);
  return v && !v->is_null() ? v : nullptr;
}

// Short texts are copied even from a stolen object. Taken over, a short text stays where the
// parser put it, among the nodes of its tree: once the trees of a long list are freed, each
// record's few short texts keep every page of them resident (some 5 MiB for the 2,000
// conversations of one list read, in a worker's arena the trim cannot give back). A copy made now
// lands in space freed before, beside the other records' texts. Long texts are still moved: they
// fill pages of their own, and a copy would double them while the tree lives.
constexpr std::size_t kStolenTextMinBytes = 512;

std::string JsonFields::take(const json& v) const {
  if (steal_) {
    auto& text = const_cast<json&>(v).get_ref<std::string&>();
    if (text.size() >= kStolenTextMinBytes) return std::move(text);
  }
  return v.get_ref<const std::string&>();
}

void JsonFields::typeError(const char* key, const char* expected, const json& got) const {
  throw ParseError(ParseError::Kind::type, record_, key,
                   std::string("expected ") + expected + ", got " + got.type_name());
}

void JsonFields::missing(const char* key, const char* expected) const {
  throw ParseError(ParseError::Kind::type, record_, key, std::string("missing (expected ") + expected + ")");
}

void JsonFields::formatError(const char* key, const char* reason) const {
  throw ParseError(ParseError::Kind::format, record_, key, reason);
}

std::string JsonFields::requireText(const char* key) const {
  const json* v = find(key);
  if (!v) missing(key, "text");
  if (!v->is_string()) typeError(key, "text", *v);
  return take(*v);
}

std::optional<std::string> JsonFields::optText(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) typeError(key, "text or null", *v);
  return take(*v);
}

std::string JsonFields::textOr(const char* key, std::string_view fallback) const {
  auto v = optText(key);
  return v ? std::move(*v) : std::string(fallback);
}

std::optional<bool> JsonFields::optBool(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) typeError(key, "a bool or null", *v);
  return v->get<bool>();
}

bool JsonFields::boolOr(const char* key, bool fallback) const { return optBool(key).value_or(fallback); }

std::optional<double> JsonFields::optNumber(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) typeError(key, "a number or null", *v);
  return v->get<double>();
}

std::optional<std::int64_t> JsonFields::optWhole(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) typeError(key, "a whole number or null", *v);
  auto i = integerOf(*v);
  if (!i) formatError(key, "whole number out of range");
  return i;
}

std::optional<std::int64_t> JsonFields::optNumberAsWhole(const char* key,
                                                      std::optional<std::int64_t> (*fromDouble)(double)) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  std::optional<std::int64_t> i;
  if (v->is_number_integer()) {
    i = integerOf(*v);
  } else {
    if (!v->is_number()) typeError(key, "a number or null", *v);
    i = fromDouble(v->get<double>());
  }
  if (!i) formatError(key, "number out of range");
  return i;
}

std::optional<std::int64_t> JsonFields::optRounded(const char* key) const {
  return optNumberAsWhole(key, roundHalfAway);
}

std::optional<std::int64_t> JsonFields::optTruncated(const char* key) const {
  return optNumberAsWhole(key, [](double d) -> std::optional<std::int64_t> {
    double t = std::trunc(d);
    if (!fitsInt64(t)) return std::nullopt;
    return static_cast<std::int64_t>(t);
  });
}

std::optional<std::string> JsonFields::jsonString(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    if (v->get_ref<const std::string&>().empty()) return std::nullopt;
    return take(*v);
  }
  return dumpOf(*v);
}

std::optional<std::int64_t> JsonFields::previewInt(const char* key) const {
  const json* v = find(key);
  return v ? previewJsonIntOf(*v) : std::nullopt;
}

std::optional<std::string> JsonFields::textForm(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return take(*v);
  return dumpOf(*v);
}

std::vector<std::string> JsonFields::textList(const char* key, bool required) const {
  std::vector<std::string> out;
  const json* v = find(key);
  if (!v || v->is_null()) {
    if (required) missing(key, "a list of text");
    return out;
  }
  if (!v->is_array()) typeError(key, "a list of text", *v);
  out.reserve(v->size());
  for (const auto& el : *v) {
    if (!el.is_string()) typeError(key, "a list of text", el);
    out.push_back(take(el));
  }
  return out;
}

std::vector<std::string> JsonFields::textFormList(const char* key) const {
  std::vector<std::string> out;
  const json* list = optList(key);
  if (!list) return out;
  out.reserve(list->size());
  for (const auto& el : *list) out.push_back(el.is_string() ? take(el) : dumpOf(el));
  return out;
}

Timestamp JsonFields::strictTime(const char* key) const {
  const json* v = find(key);
  if (!v) missing(key, "an ISO-8601 time");
  if (!v->is_string()) typeError(key, "an ISO-8601 time", *v);
  auto t = parseIsoTimeInRange(v->get_ref<const std::string&>());
  if (!t) formatError(key, "not an ISO-8601 time");
  return *t;
}

std::optional<Timestamp> JsonFields::lenientTime(const char* key) const {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) typeError(key, "a time text or null", *v);
  return parseIsoTimeInRange(v->get_ref<const std::string&>());
}

const json* JsonFields::optObject(const char* key) const {
  const json* v = value(key);
  if (v && !v->is_object()) typeError(key, "an object or null", *v);
  return v;
}

const json* JsonFields::optList(const char* key) const {
  const json* v = value(key);
  if (v && !v->is_array()) typeError(key, "a list or null", *v);
  return v;
}

}  // namespace vantrel::detail
