#pragma once
// What the LocalDbEngine operation files share: the stored-JSON decoders and the wrappers that
// turn a failing operation body into its empty result (with or without its console line).
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db_log.h"
#include "platform/json/bounded_json.h"

namespace vantrel::local_db_detail {

using Json = nlohmann::json;

// Decodes stored JSON with the same depth limit and lenient strings as server answers (a row
// holds what a server sent). The failure never quotes the input, which may be a message's text.
template <class J = Json>
J decodeJson(const std::string& text) {
  J out;
  switch (platform::json::parseInto(text, out)) {
    case platform::json::ParseOutcome::ok: return out;
    case platform::json::ParseOutcome::tooDeep: throw std::runtime_error("stored value is nested too deeply");
    case platform::json::ParseOutcome::invalid: break;
  }
  throw std::runtime_error("stored value is not valid JSON");
}

template <class J = Json>
J decodeObject(const std::string& text) {
  J j = decodeJson<J>(text);
  if (!j.is_object()) throw std::runtime_error("stored value is not a JSON object");
  return j;
}

inline void logFailure(const char* op, const std::exception& e) {
  localDbLog(std::string("LocalDb ") + op + " failed: " + e.what());
}

// Runs an operation body; a failure gives `empty` and writes the operation's console line.
template <class R, class F>
R logged(const char* op, R empty, F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    logFailure(op, e);
    return empty;
  }
}

template <class F>
void logged(const char* op, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    logFailure(op, e);
  }
}

// The same without the line, for the silent operations named in local_db_engine.h.
template <class R, class F>
R silent(R empty, F&& body) {
  try {
    return body();
  } catch (const std::exception&) {
    return empty;
  }
}

}  // namespace vantrel::local_db_detail
