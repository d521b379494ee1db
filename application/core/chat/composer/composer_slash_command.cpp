/*
 * Holds the table of chat commands and recognises a composer text that consists of one. The text
 * is trimmed and matched without regard to ASCII case, and only the code command accepts anything
 * after its name. No result means the text is not a command.
 */
#include "application/core/chat/composer/composer_slash_command.h"

#include "application/core/chat/composer/text_units.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

using composer_text::isChatWhitespace;
using composer_text::toU32;
using composer_text::toUtf8;
using composer_text::trimmed;

// The parser does not read this table, so a new command needs a row here, the array size raised
// and a branch below.
const std::array<ComposerSlashCommandInfo, 5> kComposerSlashCommands{{
    {ComposerSlashCommand::help, "/help", "Show this list of chat commands", "help-about-symbolic"},
    {ComposerSlashCommand::settings, "/settings", "Open Settings", "preferences-system-symbolic"},
    {ComposerSlashCommand::logout, "/logout", "Sign out on this device", "system-log-out-symbolic"},
    {ComposerSlashCommand::reset, "/reset", "Clear the local database and quit the app", "edit-delete-symbolic"},
    {ComposerSlashCommand::code, "/code \u2026", "Send a dark code/command bubble (one line or many)",
     "utilities-terminal-symbolic"},
}};

std::optional<ParsedComposerSlashCommand> tryParseComposerSlashCommand(std::string_view text) {
  const std::u32string t = trimmed(toU32(text));
  if (t.empty()) return std::nullopt;
  // ^/code(?:\s+(body))?$ ignoring case: "/code" alone, or followed by white space and a body.
  if (t.size() >= 5 && t[0] == U'/' && asciiLowered(toUtf8(t.substr(1, 4))) == "code") {
    if (t.size() == 5) return ParsedComposerSlashCommand{ComposerSlashCommand::code, ""};
    // "/code  ls -l" gives the argument "ls -l", and line breaks inside the body stay. "/codex"
    // has no white space at index 5 and falls through to no result.
    if (isChatWhitespace(t[5])) return ParsedComposerSlashCommand{ComposerSlashCommand::code, toUtf8(trimmed(t.substr(5)))};
  }
  // The whole text must match, so "/help me" is not a command.
  const std::string lower = asciiLowered(toUtf8(t));
  if (lower == "/help") return ParsedComposerSlashCommand{ComposerSlashCommand::help, ""};
  if (lower == "/settings") return ParsedComposerSlashCommand{ComposerSlashCommand::settings, ""};
  if (lower == "/logout") return ParsedComposerSlashCommand{ComposerSlashCommand::logout, ""};
  if (lower == "/reset") return ParsedComposerSlashCommand{ComposerSlashCommand::reset, ""};
  return std::nullopt;
}

}  // namespace vantrel
