#pragma once
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/models/parse_error.h"

namespace modeltest {

inline nlohmann::json J(const char* text) { return nlohmann::json::parse(text); }

// Runs `parse` and checks it fails with the given kind, naming `key` in the message.
template <class F>
void expectParseError(F&& parse, vantrel::ParseError::Kind kind, const std::string& key) {
  try {
    parse();
    ADD_FAILURE() << "parse did not fail (expected an error on " << key << ")";
  } catch (const vantrel::ParseError& e) {
    EXPECT_EQ(e.kind(), kind) << e.what();
    EXPECT_EQ(e.key(), key) << e.what();
    EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
  }
}

constexpr auto kType = vantrel::ParseError::Kind::type;
constexpr auto kFormat = vantrel::ParseError::Kind::format;

}  // namespace modeltest
