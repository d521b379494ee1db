#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "application/core/secure_storage/keyring_gate.h"

using vantrel::KeyringGate;

namespace {

// Records what the gate did with each call: "start a", "refuse b: <text>".
struct Log {
  std::vector<std::string> lines;
  KeyringGate::Call call(const std::string& name) {
    return {[this, name] { lines.push_back("start " + name); },
            [this, name](std::exception_ptr e) {
              try {
                std::rethrow_exception(e);
              } catch (const std::exception& err) {
                lines.push_back("refuse " + name + ": " + err.what());
              }
            }};
  }
};

std::exception_ptr failure(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

}  // namespace

TEST(KeyringGate, TheFirstCallGoesAloneAndHowItEndsDecidesForTheOthers) {
  struct Case {
    const char* name;
    std::exception_ptr firstEnds;
    bool lockedOrAbsent;
    std::vector<std::string> then;  // after the first call's end
    bool open;
  };
  const std::vector<Case> cases = {
      // The keyring answered: the waiting calls go together, and so does every later one.
      {"answered", nullptr, false, {"start b", "start c"}, true},
      // Locked (a dismissed prompt) or absent: the others learn it without asking again.
      {"locked", failure("Cannot unlock collection"), true,
       {"refuse b: Cannot unlock collection", "refuse c: Cannot unlock collection"}, false},
      // Any other failure says nothing about the keyring: the next call goes alone.
      {"other", failure("bad reply"), false, {"start b"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyringGate gate;
    Log log;
    gate.run(log.call("a"));
    gate.run(log.call("b"));
    gate.run(log.call("c"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"start a"});
    log.lines.clear();
    gate.ended(c.firstEnds, c.lockedOrAbsent);
    EXPECT_EQ(log.lines, c.then);
    EXPECT_EQ(gate.open(), c.open);
    log.lines.clear();
    gate.run(log.call("d"));
    EXPECT_EQ(log.lines, c.open || c.lockedOrAbsent ? std::vector<std::string>{"start d"} : std::vector<std::string>{});
  }
}

TEST(KeyringGate, AKeyringLockedLaterClosesTheGateUntilACallSucceedsAgain) {
  KeyringGate gate;
  Log log;
  gate.run(log.call("a"));
  gate.ended(nullptr, false);
  gate.run(log.call("b"));
  gate.run(log.call("c"));  // both under way at once
  gate.ended(failure("Cannot unlock collection"), true);  // b
  EXPECT_FALSE(gate.open());
  gate.run(log.call("d"));
  gate.run(log.call("e"));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start a", "start b", "start c", "start d"}));
  gate.ended(nullptr, false);  // c: the keyring answers after all
  EXPECT_TRUE(gate.open());
  EXPECT_EQ(log.lines.back(), "start e");
}

TEST(KeyringGate, AnAnswerFromOutsideOpensItAsAFirstCallThatSucceeded) {
  KeyringGate gate;
  Log log;
  gate.run(log.call("a"));
  gate.run(log.call("b"));
  gate.answered();  // the runner's early lookup answered while "a" was on its way
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start a", "start b"}));
  EXPECT_TRUE(gate.open());
  gate.run(log.call("c"));
  EXPECT_EQ(log.lines.back(), "start c");
  // The keyring locks later: the gate closes again and the next call goes alone.
  gate.ended(failure("locked"), true);
  EXPECT_FALSE(gate.open());
  log.lines.clear();
  gate.run(log.call("d"));
  gate.run(log.call("e"));
  EXPECT_EQ(log.lines, std::vector<std::string>{"start d"});
}
