#pragma once
// The kind of a file explorer entry, chosen from its name's extension alone, and the colours of
// its tile.
#include <cstdint>
#include <string>

namespace vantrel {

enum class FileExplorerKind { folder, image, video, apk, pdf, txt, doc, xml, xls, audio, file };

// Lower case, first "." removed; `file` when no kind lists it.
FileExplorerKind fileExplorerKindForExtension(const std::string& extension);
// `folder` for a directory; else by the name's extension (none for "README" or ".jpg").
FileExplorerKind fileExplorerKindFor(bool isDirectory, const std::string& name);

// The extension of a name without its dot, in lower case: from the last "." unless that is the
// first character; empty otherwise.
std::string fileNameExtension(const std::string& name);

struct FileExplorerKindStyle {
  const char* iconName;  // a themed icon name
  std::uint32_t tileRgb;
  std::uint32_t iconRgb;
};
FileExplorerKindStyle fileExplorerKindStyle(FileExplorerKind kind);

}  // namespace vantrel
