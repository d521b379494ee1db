#pragma once
// Commands typed into the composer instead of a message.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

enum class ComposerSlashCommand { help, settings, logout, reset, code };

struct ParsedComposerSlashCommand {
  ComposerSlashCommand command;
  std::string argument;  // the body after /code; empty for the others
  bool operator==(const ParsedComposerSlashCommand&) const = default;
};

struct ComposerSlashCommandInfo {
  ComposerSlashCommand command;
  const char* label;
  const char* description;
  const char* iconName;
};

extern const std::array<ComposerSlashCommandInfo, 5> kComposerSlashCommands;

std::optional<ParsedComposerSlashCommand> tryParseComposerSlashCommand(std::string_view text);

}  // namespace vantrel
