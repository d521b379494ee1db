#pragma once
// Code bubbles: a line-oriented shell tokenizer for the colours, the suggested script name and
// the rules of saving the code as a shell script.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"

namespace vantrel {

enum class ShellCodeTokenKind { plain, comment, command, op, path };
struct ShellCodeToken {
  ShellCodeTokenKind kind;
  std::string text;
  bool operator==(const ShellCodeToken&) const = default;
};
std::vector<ShellCodeToken> tokenizeShellCode(std::string_view code);
bool isShellOperator(std::string_view word);
// One of the five fixed colours per kind.
Argb shellTokenColour(ShellCodeTokenKind kind);

std::string suggestedShellScriptFileName(std::string_view code);
// The code without trailing whitespace, plus one "\n"; empty when nothing is left.
std::string shellScriptContent(std::string_view code);
// The chosen path with ".sh" appended unless it ends so (any case).
std::filesystem::path withShellExtension(const std::filesystem::path& chosen);

// Writes the script. Never replaces an existing file: returns false for a path that exists (the
// caller asks first and passes `replace` after the user agreed). Throws std::runtime_error when
// the bytes could not be written in full.
enum class ShellSaveResult { written, exists };
ShellSaveResult writeShellScript(const std::filesystem::path& path, const std::string& content, bool replace);

}  // namespace vantrel
