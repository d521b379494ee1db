#pragma once
#include <stdexcept>
#include <string>

namespace vantrel {

// Raised by every record's fromJson. `type` covers a missing key or a value of the wrong type,
// `format` a value of the right type that does not parse (a strict time, a missing payload).
// The message names the record and the key, never the value: values may be chat text.
class ParseError : public std::runtime_error {
 public:
  enum class Kind { type, format };

  ParseError(Kind kind, std::string record, std::string key, const std::string& reason);
  // A format error with a fixed message of its own (e.g. "Media bank item missing media payload").
  ParseError(std::string record, std::string key, const std::string& message, Kind kind);

  Kind kind() const { return kind_; }
  const std::string& record() const { return record_; }
  const std::string& key() const { return key_; }

 private:
  Kind kind_;
  std::string record_;
  std::string key_;
};

}  // namespace vantrel
