#pragma once
// The file-system side of the in-app file explorer: one folder listed on a worker (no hidden
// items, no links, an extension filter, folders first, at most 2000 entries), the stored sort and
// last folder, the user's standard folders from the environment, and the two helpers the media
// saver copies with (a library folder per media kind, a free file name in a folder).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/shell/layout_mode.h"
#include "platform/async/task.h"

namespace vantrel {

struct FileExplorerEntry {
  std::string path;
  std::string name;
  bool isDirectory = false;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // ms since the epoch

  bool operator==(const FileExplorerEntry&) const = default;
};

enum class FileExplorerSortField { name, date };
enum class FileExplorerSortDirection { ascending, descending };

struct FileExplorerSort {
  FileExplorerSortField field = FileExplorerSortField::name;
  FileExplorerSortDirection direction = FileExplorerSortDirection::ascending;

  FileExplorerSort copyWith(std::optional<FileExplorerSortField> f = std::nullopt,
                            std::optional<FileExplorerSortDirection> d = std::nullopt) const {
    return {f.value_or(field), d.value_or(direction)};
  }
  // "name_ascending", "date_descending", ...
  std::string persistValue() const;
  // The four persisted values; anything else is name ascending.
  static FileExplorerSort fromPersistValue(const std::string& value);
  bool operator==(const FileExplorerSort&) const = default;
};

struct FileExplorerShortcut {
  std::string id;
  std::string group;  // "downloads", "documents", "pictures", "videos", "music"
  std::string path;
  bool operator==(const FileExplorerShortcut&) const = default;
};

inline constexpr std::size_t kFileExplorerMaxEntries = 2000;
inline constexpr const char* kFileExplorerSortKey = "file_explorer_sort";
inline constexpr const char* kFileExplorerLastFolderKey = "file_explorer_last_folder";

// Redundant separators and "." removed, ".." resolved, no trailing "/" (the root stays "/").
std::string normalizeExplorerPath(const std::string& path);

// Listing on a worker; fails with the worker's error for a folder that cannot be read.
platform::Task<std::vector<FileExplorerEntry>> listFileExplorerDirectory(
    std::string directory, std::optional<std::set<std::string>> allowedExtensions, FileExplorerSort sort);
// The request keys: "directory", "allowedExtensions" (list or null), "maxEntries", "sort".
std::vector<FileExplorerEntry> listFileExplorerDirectorySync(const nlohmann::json& request);
std::vector<FileExplorerEntry> sortFileExplorerEntries(std::vector<FileExplorerEntry> entries, FileExplorerSort sort);

FileExplorerSort loadFileExplorerSort();
void saveFileExplorerSort(FileExplorerSort sort);
std::optional<std::string> loadLastFileExplorerFolder();
void saveLastFileExplorerFolder(const std::string& path);
// Always granted on the desktop.
bool ensureFileExplorerStorageAccess();

// HOME and the XDG_*_DIR variables of the process (`Environment` is the shell's map).
Environment fileExplorerEnvironment();
std::optional<std::string> fileExplorerHome(const Environment& env = fileExplorerEnvironment());
std::string fileExplorerDefaultRoot(const Environment& env = fileExplorerEnvironment());
std::optional<std::string> xdgDirFromEnvironment(const Environment& env, const std::string& variable,
                                                 const std::optional<std::string>& home);
std::vector<FileExplorerShortcut> fileExplorerShortcuts(const Environment& env = fileExplorerEnvironment());
// "image", "video", "audio", "file": the first existing standard folder of that kind.
std::optional<std::string> desktopLibraryDirectoryFor(const std::string& kind,
                                                      const Environment& env = fileExplorerEnvironment());

// Reserves a free name in `directory` for `fileName`: the name itself, else stem_1..stem_999 +
// extension, else "<ms>_" + name. The file is created (empty, 0644, exclusively, without
// following links) so that no other writer can take it between the choice and the copy; any item
// of that name, a folder too, makes the name taken. Throws when no file can be created.
std::string uniquePathInDirectory(const std::string& directory, const std::string& fileName);

}  // namespace vantrel
