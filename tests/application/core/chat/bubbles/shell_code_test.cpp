// The shell tokenizer, the suggested script name and the script save.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "application/core/chat/bubbles/shell_code.h"
#include "support/test_env.h"

using namespace vantrel;
using K = ShellCodeTokenKind;

namespace {
// Leaves out plain tokens by default, so the expected lists need not name the blanks between
// words.
std::vector<K> kinds(std::string_view code, bool skipBlanks = true) {
  std::vector<K> out;
  for (const auto& t : tokenizeShellCode(code))
    if (!skipBlanks || t.kind != K::plain) out.push_back(t.kind);
  return out;
}
}  // namespace

TEST(ShellTokenizer, Classification) {
  struct Case {
    const char* code;
    std::vector<K> want;
  };
  // An operator makes the next word a command again, with or without spaces around it. A flag such
  // as -la right after the command is classed as command, but -m after another argument and
  // --opt=value are classed as path. A # starts a comment only when nothing but blanks stands
  // before it on the line.
  const std::vector<Case> cases = {
      {"ls -la /tmp | grep -v foo", {K::command, K::command, K::path, K::op, K::command, K::command, K::path}},
      {"a&&b||c|d;e&f", {K::command, K::op, K::command, K::op, K::command, K::op, K::command, K::op, K::command, K::op, K::command}},
      {"git commit -m msg", {K::command, K::path, K::path, K::path}},
      {"cmd --opt=value x", {K::command, K::path, K::path}},
      {"echo a \\ b", {K::command, K::path, K::path, K::path}},
      {"echo # not a comment", {K::command, K::path, K::path, K::path, K::path}},
      {"  # note", {K::comment}},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(c.code), c.want) << c.code;
  EXPECT_TRUE(tokenizeShellCode("").empty());
  // The leading blanks belong to the comment token.
  EXPECT_EQ(tokenizeShellCode("  # note")[0].text, "  # note");
  // A line break is a plain token of its own, so two lines with a final break give four tokens.
  const auto lines = tokenizeShellCode("a\nb\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], (ShellCodeToken{K::plain, "\n"}));
  EXPECT_EQ(lines[3], (ShellCodeToken{K::plain, "\n"}));
  // Concatenation gives the text back.
  const std::string code = "  cd /x && make -j3 'a b' \\\n# done\n\tx;y";
  std::string back;
  for (const auto& t : tokenizeShellCode(code)) back += t.text;
  EXPECT_EQ(back, code);
}

TEST(ShellTokenizer, SuggestedFileNames) {
  struct Case {
    const char* code;
    std::string want;
  };
  // A shebang line is passed over, runs of other characters become one underscore, and an existing
  // .sh ending is kept in whatever case it has. If no name remains, script.sh is used.
  const std::vector<Case> cases = {
      {"#!/bin/sh\ncd build && make", "cd_build_make.sh"},
      {"#!/bin/bash\n", "script.sh"},
      {"", "script.sh"},
      {"deploy-v2.SH", "deploy-v2.SH"},
      {"# backup\nrsync", "backup.sh"},
      {"\r\n  run.me  \r\n", "run.me.sh"},
  };
  for (const auto& c : cases) EXPECT_EQ(suggestedShellScriptFileName(c.code), c.want) << c.code;
  // The name is cut to 40 characters before the extension is added, so the result has 43.
  EXPECT_EQ(suggestedShellScriptFileName(std::string(60, 'a')), std::string(40, 'a') + ".sh");
  // Trailing blank lines shrink to a single line break, while a script of blanks alone becomes
  // empty.
  EXPECT_EQ(shellScriptContent("echo hi\n\n\n  "), "echo hi\n");
  EXPECT_EQ(shellScriptContent(" \n "), "");
  EXPECT_EQ(withShellExtension("/tmp/x"), std::filesystem::path("/tmp/x.sh"));
  EXPECT_EQ(withShellExtension("/tmp/x.Sh"), std::filesystem::path("/tmp/x.Sh"));
}

TEST(ShellScriptSave, NeverOverwritesWithoutConsentAndReportsFailures) {
  const auto dir = testsupport::outDir() / "shell_save";
  // A run.sh left by an earlier run would make the first write report exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto target = dir / "run.sh";
  EXPECT_EQ(writeShellScript(target, "echo one\n", false), ShellSaveResult::written);
  // Reads the file from disk at each call, so the checks see what was really written.
  auto read = [&] {
    std::ifstream in(target);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(read(), "echo one\n");
  // An existing file (empty or not) is left alone until the user agrees.
  EXPECT_EQ(writeShellScript(target, "echo two\n", false), ShellSaveResult::exists);
  EXPECT_EQ(read(), "echo one\n");
  EXPECT_EQ(writeShellScript(target, "echo two\n", true), ShellSaveResult::written);
  EXPECT_EQ(read(), "echo two\n");
  // A missing parent directory is not created; the write throws.
  EXPECT_THROW(writeShellScript(dir / "missing" / "x.sh", "x\n", false), std::runtime_error);
  // On Linux this device can be opened, but writes to it fail as if the disk were full. The error
  // must therefore be noticed while writing, not just when opening. Overwriting is allowed because
  // the path already exists.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_THROW(writeShellScript("/dev/full", "x\n", true), std::runtime_error);
  }
}
