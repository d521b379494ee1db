/*
 * Splits shell code into coloured tokens and turns the same code into a script file on disk.
 * Colouring works line by line, first cutting a line into words and then giving each word a kind
 * from what came before it. Saving is a chain of separate helpers for the name, the content, the
 * extension and the write, so a caller can ask the user between the steps.
 */
#include "application/core/chat/bubbles/shell_code.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <stdexcept>
#include <unistd.h>

#include "application/core/common/text_trim.h"

namespace vantrel {
namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// Nothing is dropped: the token texts of a line, joined, give the line back. A line whose first
// non-space character is "#" becomes one comment token, indentation included; a later "#" is an
// ordinary character.
std::vector<ShellCodeToken> tokenizeLine(std::string_view line) {
  std::vector<ShellCodeToken> out;
  std::size_t lead = 0;
  while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
  const std::string_view rest = line.substr(lead);
  if (!rest.empty() && rest.front() == '#') return {{ShellCodeTokenKind::comment, std::string(line)}};
  if (lead) out.push_back({ShellCodeTokenKind::plain, std::string(line.substr(0, lead))});
  if (rest.empty()) return out;

  std::vector<std::string> words;
  std::string buf;
  auto flush = [&] {
    // A moved-from string has an unspecified value, so buf is cleared before it is filled again.
    if (!buf.empty()) words.push_back(std::move(buf)), buf.clear();
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\\') {
      flush();
      words.emplace_back("\\");
    } else if (isBlankChar(c)) {
      flush();
      std::size_t j = i;
      while (j < rest.size() && isBlankChar(rest[j])) ++j;
      words.emplace_back(rest.substr(i, j - i));
      // The loop's own ++i then lands on j, the first character after the blanks.
      i = j - 1;
    } else if (c == '&' || c == '|') {
      flush();
      // Operators pair up from the left, so "|||" gives "||" and then "|".
      if (i + 1 < rest.size() && rest[i + 1] == c) words.emplace_back(2, c), ++i;
      else words.emplace_back(1, c);
    } else if (c == ';') {
      flush();
      words.emplace_back(";");
    } else {
      buf.push_back(c);
    }
  }
  flush();

  static const std::regex flagRe("^-[A-Za-z0-9-]+$");
  bool commandSeen = false, argumentsSeen = false;
  // The first word after the line start or an operator is the command, and flags directly behind
  // it share its colour. The first other word starts the arguments, and from there even flags are
  // paths. In "git commit -m x && ls -la", "git", "ls" and "-la" are commands, while "commit",
  // "-m" and "x" are paths.
  for (auto& w : words) {
    ShellCodeTokenKind kind;
    // Words are never empty here, so all_of cannot match for lack of characters.
    if (std::all_of(w.begin(), w.end(), isBlankChar)) kind = ShellCodeTokenKind::plain;
    else if (isShellOperator(w)) kind = ShellCodeTokenKind::op, commandSeen = argumentsSeen = false;
    else if (w == "\\") kind = ShellCodeTokenKind::path, argumentsSeen = true;
    else if (!commandSeen && !argumentsSeen) kind = ShellCodeTokenKind::command, commandSeen = true;
    else if (argumentsSeen) kind = ShellCodeTokenKind::path;
    else if (std::regex_match(w, flagRe)) kind = ShellCodeTokenKind::command;
    else kind = ShellCodeTokenKind::path, argumentsSeen = true;
    out.push_back({kind, std::move(w)});
  }
  return out;
}

}  // namespace

bool isShellOperator(std::string_view w) { return w == "&&" || w == "||" || w == "|" || w == ";" || w == "&"; }

// Line breaks come back as plain tokens of their own, so the joined tokens equal the input. "a\n"
// gives "a" and "\n", with nothing for the empty last line.
std::vector<ShellCodeToken> tokenizeShellCode(std::string_view code) {
  std::vector<ShellCodeToken> out;
  if (code.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = code.find('\n', start);
    auto line = tokenizeLine(code.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    out.insert(out.end(), std::make_move_iterator(line.begin()), std::make_move_iterator(line.end()));
    if (nl == std::string_view::npos) break;
    out.push_back({ShellCodeTokenKind::plain, "\n"});
    start = nl + 1;
  }
  return out;
}

Argb shellTokenColour(ShellCodeTokenKind kind) {
  switch (kind) {
    case ShellCodeTokenKind::comment: return 0xFF9A9AA2;
    case ShellCodeTokenKind::command: return 0xFF7DD3FC;
    case ShellCodeTokenKind::op: return 0xFFE8A0C0;
    case ShellCodeTokenKind::path: return 0xFFF0C674;
    case ShellCodeTokenKind::plain: break;
  }
  return 0xFFF5F5F7;
}

// Builds the name from the first line that is neither blank nor a "#!" line. "#!/bin/bash"
// followed by "apt update && apt upgrade" gives "apt_update_apt_upgrade.sh".
std::string suggestedShellScriptFileName(std::string_view code) {
  std::string first;
  std::size_t start = 0;
  // The bound includes code.size(), so the empty line after a final "\n" is still visited; the
  // loop then ends at the missing line break.
  while (start <= code.size()) {
    std::size_t nl = code.find('\n', start);
    std::string_view line = code.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto a = line.find_first_not_of(" \t\r\f\v");
    if (a != std::string_view::npos) {
      std::string_view t = line.substr(a, line.find_last_not_of(" \t\r\f\v") - a + 1);
      if (t.rfind("#!", 0) != 0) {
        first = std::string(t);
        break;
      }
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::string s;
  for (char c : first) {
    // The bytes of a non-ASCII character all fail this test and together add at most one "_".
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80;
    if (ok || c == '.' || c == '_' || c == '-') s.push_back(c);
    else if (s.empty() || s.back() != '_') s.push_back('_');
  }
  // Collapse runs of "_" (a kept "_" next to a replaced run).
  std::string collapsed;
  for (char c : s)
    if (!(c == '_' && !collapsed.empty() && collapsed.back() == '_')) collapsed.push_back(c);
  // After the collapse at most one "_" is left at either end, so removing a single character is
  // enough.
  if (!collapsed.empty() && collapsed.front() == '_') collapsed.erase(0, 1);
  if (!collapsed.empty() && collapsed.back() == '_') collapsed.pop_back();
  // The limit applies before the extension is added, so a name can reach 40 + 3 = 43 characters.
  if (collapsed.size() > 40) collapsed.resize(40);
  if (collapsed.empty()) collapsed = "script";
  // Lowered only for the comparison: "deploy.SH" keeps its spelling and gets no second extension.
  const std::string low = asciiLowered(collapsed);
  if (low.size() < 3 || low.compare(low.size() - 3, 3, ".sh") != 0) collapsed += ".sh";
  return collapsed;
}

// Only the end is trimmed, so indentation of the first line survives: "  ls \n\n" becomes "
// ls\n".
std::string shellScriptContent(std::string_view code) {
  const auto last = code.find_last_not_of(" \t\n\r\f\v");
  if (last == std::string_view::npos) return {};
  return std::string(code.substr(0, last + 1)) + "\n";
}

std::filesystem::path withShellExtension(const std::filesystem::path& chosen) {
  std::string s = chosen.string();
  const std::string low = asciiLowered(s);
  if (low.size() >= 3 && low.compare(low.size() - 3, 3, ".sh") == 0) return chosen;
  return std::filesystem::path(s + ".sh");
}

ShellSaveResult writeShellScript(const std::filesystem::path& path, const std::string& content, bool replace) {
  // O_EXCL: a file that appeared after the dialog is never overwritten behind the user's back.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // Comes from O_EXCL, thus only without replace; it is an answer for the caller, not an error.
    if (errno == EEXIST) return ShellSaveResult::exists;
    throw std::runtime_error(std::string("open: ") + std::strerror(errno));
  }
  std::size_t done = 0;
  // write may accept fewer bytes than asked, so done carries the offset into the next round. An
  // interrupted call is repeated, and a result of 0 counts as failure so that the loop cannot
  // spin.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first because close may overwrite errno.
      const int e = errno;
      ::close(fd);
      throw std::runtime_error(std::string("write: ") + std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error(std::string("flush: ") + std::strerror(errno));
  return ShellSaveResult::written;
}

}  // namespace vantrel
