/*
 * Sorts file explorer entries into kinds by extension and gives each kind an icon name and two
 * colours. A directory is decided first and its name is never looked at; for other entries the
 * extension is cut out, lowered and looked up in one fixed table. Whatever the table lacks becomes
 * the general file kind.
 */
#include "application/core/media/file_explorer_kind.h"

#include <cctype>
#include <map>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

const std::map<std::string, FileExplorerKind>& byExtension() {
  using K = FileExplorerKind;
  // Built on the first call and shared afterwards. Keys must be lower case without a dot, because
  // lookups are brought to that form.
  static const std::map<std::string, K> table = {
      {"jpg", K::image},  {"jpeg", K::image}, {"png", K::image},  {"webp", K::image}, {"gif", K::image},
      {"heic", K::image}, {"bmp", K::image},  {"avif", K::image}, {"mp4", K::video},  {"mov", K::video},
      {"webm", K::video}, {"mkv", K::video},  {"avi", K::video},  {"m4v", K::video},  {"apk", K::apk},
      {"pdf", K::pdf},    {"txt", K::txt},    {"md", K::txt},     {"log", K::txt},    {"csv", K::txt},
      {"doc", K::doc},    {"docx", K::doc},   {"rtf", K::doc},    {"odt", K::doc},    {"xml", K::xml},
      {"xsl", K::xml},    {"xsd", K::xml},    {"xls", K::xls},    {"xlsx", K::xls},   {"ods", K::xls},
      {"wav", K::audio},  {"mp3", K::audio},  {"m4a", K::audio},  {"ogg", K::audio},  {"flac", K::audio},
      {"aac", K::audio},
  };
  return table;
}

}  // namespace

std::string fileNameExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // "a.tar.GZ" gives "gz" and "name." gives an empty text, while ".jpg" counts as a name without
  // extension.
  if (dot == std::string::npos || dot == 0) return {};
  return asciiLowered(name.substr(dot + 1));
}

FileExplorerKind fileExplorerKindForExtension(const std::string& extension) {
  std::string e = asciiLowered(extension);
  // Accepts ".pdf" as well as "pdf". Only one dot goes, so "tar.gz" becomes "targz", which is not
  // in the table.
  if (const auto dot = e.find('.'); dot != std::string::npos) e.erase(dot, 1);
  const auto it = byExtension().find(e);
  return it == byExtension().end() ? FileExplorerKind::file : it->second;
}

FileExplorerKind fileExplorerKindFor(bool isDirectory, const std::string& name) {
  if (isDirectory) return FileExplorerKind::folder;
  return fileExplorerKindForExtension(fileNameExtension(name));
}

FileExplorerKindStyle fileExplorerKindStyle(FileExplorerKind kind) {
  // There is no default case: a kind added to the enum without a case here gets the style after
  // the switch. Colours are 0xRRGGBB, tile first and icon second.
  switch (kind) {
    case FileExplorerKind::folder: return {"folder", 0xFFF3E0, 0xF6B964};
    case FileExplorerKind::image: return {"image-x-generic", 0xE8F2FE, 0x6FB1F0};
    case FileExplorerKind::video: return {"video-x-generic", 0xFDEAF2, 0xF38FB6};
    case FileExplorerKind::apk: return {"application-x-executable", 0xF6E7A8, 0xD4A017};
    case FileExplorerKind::pdf: return {"x-office-document", 0xFFE8E4, 0xE05A4F};
    case FileExplorerKind::txt: return {"text-x-generic", 0xE8F2FE, 0x6FB1F0};
    case FileExplorerKind::doc: return {"x-office-document", 0xE3F0FF, 0x3B82C4};
    case FileExplorerKind::xml: return {"text-x-script", 0xE6F7F2, 0x5CCBB4};
    case FileExplorerKind::xls: return {"x-office-spreadsheet", 0xE7F6EA, 0x3D9A55};
    case FileExplorerKind::audio: return {"audio-x-generic", 0xEDE9FF, 0x7C6FF0};
    case FileExplorerKind::file: break;
  }
  return {"text-x-generic-template", 0xF3F0FA, 0x6B6390};
}

}  // namespace vantrel
