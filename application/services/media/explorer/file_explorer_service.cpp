/*
 * Lists folders for the file explorer, remembers its sort order and last folder, and finds the
 * user's usual media folders. A listing travels to a worker as a JSON request, is read and
 * filtered there, then sorted and cut to a maximum. Folder lookups take the environment as a map,
 * so they depend on that map and the disk rather than on the process environment. Paths are
 * normalized before they are saved or compared, which makes plain string comparison enough to spot
 * duplicates.
 */
#include "application/services/media/explorer/file_explorer_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "application/core/common/text_trim.h"
#include "application/core/media/file_explorer_kind.h"
#include "platform/async/worker_pool.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// An empty first part adds no slash, so the second part comes back alone rather than as an
// absolute path.
std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty() || a.back() == '/') return a + b;
  return a + "/" + b;
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop forever.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::optional<std::string> envValue(const Environment& env, const std::string& key) {
  auto it = env.find(key);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// The result is one of four strings, such as "date_descending". fromPersistValue compares against
// these exact words, so both must change together, and saved preferences hold them too.
std::string FileExplorerSort::persistValue() const {
  return std::string(field == FileExplorerSortField::name ? "name" : "date") + "_" +
         (direction == FileExplorerSortDirection::ascending ? "ascending" : "descending");
}

FileExplorerSort FileExplorerSort::fromPersistValue(const std::string& v) {
  using F = FileExplorerSortField;
  using D = FileExplorerSortDirection;
  if (v == "name_descending") return {F::name, D::descending};
  if (v == "date_ascending") return {F::date, D::ascending};
  if (v == "date_descending") return {F::date, D::descending};
  // "name_ascending", an empty value and unknown text all end here with the type's defaults.
  return {};
}

// Works on the text alone, without resolving links or touching the disk: "/home/u/../v//x/"
// becomes "/home/v/x". An empty path stays empty, and the root keeps its single slash.
std::string normalizeExplorerPath(const std::string& path) {
  if (path.empty()) return path;
  std::string n = fs::path(path).lexically_normal().generic_string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n.empty() ? "/" : n;
}

std::vector<FileExplorerEntry> sortFileExplorerEntries(std::vector<FileExplorerEntry> entries, FileExplorerSort sort) {
  std::vector<std::pair<std::string, FileExplorerEntry>> keyed;
  keyed.reserve(entries.size());
  // std::move is just a cast here; the entry is moved inside emplace_back, after the lowered name
  // has been made from it. Keeping that name saves lowering it again in each comparison.
  for (auto& e : entries) keyed.emplace_back(asciiLowered(e.name), std::move(e));
  const bool descending = sort.direction == FileExplorerSortDirection::descending;
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    // Folders come before files in both directions, since this test stands ahead of the direction.
    if (a.second.isDirectory != b.second.isDirectory) return a.second.isDirectory;
    int c = 0;
    if (sort.field == FileExplorerSortField::date) {
      c = a.second.modified < b.second.modified ? -1 : (a.second.modified > b.second.modified ? 1 : 0);
    } else {
      c = a.first.compare(b.first);
    }
    // For times 5 and 9, c is -1: ascending puts 5 first, descending 9. Equal elements must yield
    // false both ways, as std::stable_sort needs a strict order, so the direction flips the
    // comparison and not the result.
    if (c != 0) return descending ? c > 0 : c < 0;
    // Ties (same time) always read in ascending name order.
    return a.first < b.first;
  });
  std::vector<FileExplorerEntry> out;
  out.reserve(keyed.size());
  for (auto& [_, e] : keyed) out.push_back(std::move(e));
  return out;
}

// Runs wherever it is called and blocks on the disk; listFileExplorerDirectory puts it on a
// worker. "directory" is required and throws when absent, while a missing limit, filter or sort
// falls back to a default.
std::vector<FileExplorerEntry> listFileExplorerDirectorySync(const nlohmann::json& request) {
  const std::string directory = request.at("directory").get<std::string>();
  const std::size_t maxEntries = request.contains("maxEntries") && request["maxEntries"].is_number_integer()
                                     ? request["maxEntries"].get<std::size_t>()
                                     : kFileExplorerMaxEntries;
  // No array means no filter, and an empty array lets every file type through as well. Folders are
  // not filtered by extension.
  std::optional<std::set<std::string>> filter;
  if (request.contains("allowedExtensions") && request["allowedExtensions"].is_array()) {
    filter.emplace();
    for (const auto& e : request["allowedExtensions"]) {
      std::string x = asciiLowered(e.get<std::string>());
      // ".JPG" becomes "jpg", so callers may write extensions with or without the leading dot.
      if (const auto dot = x.find('.'); dot != std::string::npos) x.erase(dot, 1);
      filter->insert(x);
    }
  }
  std::vector<FileExplorerEntry> entries;
  // Throws for a folder that is missing or unreadable; the caller shows its error text.
  for (const auto& child : fs::directory_iterator(directory)) {
    const std::string name = child.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code ec;
    // Links are left out, so the listing offers neither link targets nor loops through linked
    // folders.
    if (child.is_symlink(ec)) continue;
    const bool dir = child.is_directory(ec);
    if (!dir && filter && !filter->empty() && !filter->count(fileNameExtension(name))) continue;
    FileExplorerEntry entry{joinPath(directory, name), name, dir, 0, 0};
    struct stat st {};
    // An entry that vanishes or cannot be read at this point stays in the list with size and time
    // 0.
    if (::lstat(child.path().c_str(), &st) == 0) {
      // Milliseconds since the epoch: 1700000000 s and 250000000 ns give 1700000000250.
      entry.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
      entry.size = dir ? 0 : static_cast<std::int64_t>(st.st_size);
    }
    entries.push_back(std::move(entry));
  }
  const auto sort = FileExplorerSort::fromPersistValue(request.value("sort", std::string()));
  auto sorted = sortFileExplorerEntries(std::move(entries), sort);
  // Cut after sorting, so the first entries in the chosen order remain and not whichever the disk
  // returned first.
  if (sorted.size() > maxEntries) sorted.resize(maxEntries);
  return sorted;
}

platform::Task<std::vector<FileExplorerEntry>> listFileExplorerDirectory(
    std::string directory, std::optional<std::set<std::string>> allowedExtensions, FileExplorerSort sort) {
  // The request holds copies of the arguments, so the worker shares nothing with the caller.
  nlohmann::json request = {{"directory", directory},
                            {"maxEntries", kFileExplorerMaxEntries},
                            {"sort", sort.persistValue()}};
  if (allowedExtensions) request["allowedExtensions"] = std::vector<std::string>(allowedExtensions->begin(), allowedExtensions->end());
  else request["allowedExtensions"] = nullptr;
  // The null stored when no extensions were given is not an array, which the listing reads as no
  // filter.
  auto job = [request = std::move(request)] { return listFileExplorerDirectorySync(request); };
  auto listing = platform::runInWorker(std::move(job));
  co_return co_await std::move(listing);
}

FileExplorerSort loadFileExplorerSort() {
  return FileExplorerSort::fromPersistValue(
      platform::prefs::Preferences::instance().getString(kFileExplorerSortKey).value_or(""));
}

void saveFileExplorerSort(FileExplorerSort sort) {
  platform::prefs::Preferences::instance().setString(kFileExplorerSortKey, sort.persistValue());
}

std::optional<std::string> loadLastFileExplorerFolder() {
  const auto stored = platform::prefs::Preferences::instance().getString(kFileExplorerLastFolderKey);
  if (!stored) return std::nullopt;
  const std::string t = trimmedText(*stored);
  // A folder deleted or unmounted since it was saved counts as none, so the caller has to choose
  // another start.
  if (t.empty() || !isDirectory(t)) return std::nullopt;
  return normalizeExplorerPath(t);
}

void saveLastFileExplorerFolder(const std::string& path) {
  platform::prefs::Preferences::instance().setString(kFileExplorerLastFolderKey, normalizeExplorerPath(path));
}

// Asks for nothing and tests nothing; the answer is true in every case.
bool ensureFileExplorerStorageAccess() { return true; }

Environment fileExplorerEnvironment() {
  Environment env;
  // Unset variables are left out of the map, while a variable set to an empty text is stored as
  // such.
  for (const char* name : {"HOME", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR", "XDG_DOWNLOAD_DIR", "XDG_DOCUMENTS_DIR",
                           "XDG_MUSIC_DIR"})
    if (const char* v = g_getenv(name)) env[name] = v;
  return env;
}

// A HOME that is unset or blank gives none. Callers then skip folders below the home or, for the
// default root, use "/".
std::optional<std::string> fileExplorerHome(const Environment& env) {
  auto home = envValue(env, "HOME");
  if (!home) return std::nullopt;
  const std::string t = trimmedText(*home);
  if (t.empty()) return std::nullopt;
  return normalizeExplorerPath(t);
}

std::string fileExplorerDefaultRoot(const Environment& env) { return fileExplorerHome(env).value_or("/"); }

// Accepts the notation of user-dirs files as well as plain paths: with home "/home/u", a quoted
// "$HOME/Pictures" loses its quotes and becomes "/home/u/Pictures". An unset or blank variable
// gives none.
std::optional<std::string> xdgDirFromEnvironment(const Environment& env, const std::string& variable,
                                                 const std::optional<std::string>& home) {
  std::string v = trimmedText(envValue(env, variable).value_or(""));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (home && !home->empty()) {
    replaceAll(v, "${HOME}", *home);
    replaceAll(v, "$HOME", *home);
  }
  if (v.empty()) return std::nullopt;
  return normalizeExplorerPath(v);
}

std::vector<FileExplorerShortcut> fileExplorerShortcuts(const Environment& env) {
  const auto home = fileExplorerHome(env);
  auto homeJoin = [&](const char* sub) -> std::optional<std::string> {
    if (!home) return std::nullopt;
    return joinPath(*home, sub);
  };
  // Each row holds an id, a group and a path; "movies" belongs to the group "videos". Order
  // matters: folders below the home come first and win over an XDG variable that names the same
  // path.
  const std::vector<std::tuple<const char*, const char*, std::optional<std::string>>> candidates = {
      {"downloads", "downloads", homeJoin("Downloads")},
      {"documents", "documents", homeJoin("Documents")},
      {"pictures", "pictures", homeJoin("Pictures")},
      {"videos", "videos", homeJoin("Videos")},
      {"movies", "videos", homeJoin("Movies")},
      {"music", "music", homeJoin("Music")},
      {"pictures_xdg", "pictures", xdgDirFromEnvironment(env, "XDG_PICTURES_DIR", home)},
      {"videos_xdg", "videos", xdgDirFromEnvironment(env, "XDG_VIDEOS_DIR", home)},
      {"download_xdg", "downloads", xdgDirFromEnvironment(env, "XDG_DOWNLOAD_DIR", home)},
      {"docs_xdg", "documents", xdgDirFromEnvironment(env, "XDG_DOCUMENTS_DIR", home)},
      {"music_xdg", "music", xdgDirFromEnvironment(env, "XDG_MUSIC_DIR", home)},
  };
  std::vector<FileExplorerShortcut> out;
  for (const auto& [id, group, path] : candidates) {
    if (!path || trimmedText(*path).empty()) continue;
    const std::string n = normalizeExplorerPath(trimmedText(*path));
    if (!isDirectory(n)) continue;
    // With XDG_PICTURES_DIR set to "$HOME/Pictures", the row "pictures" is already in the list, so
    // "pictures_xdg" is dropped. The comparison needs the normalized form on both sides.
    if (std::any_of(out.begin(), out.end(), [&](const auto& s) { return s.path == n; })) continue;
    out.push_back({id, group, n});
  }
  return out;
}

// The first candidate that exists as a folder wins, with the usual names below the home ahead of
// the XDG variable. An unknown kind leaves the list empty and gives none, and no folder is ever
// created here.
std::optional<std::string> desktopLibraryDirectoryFor(const std::string& kind, const Environment& env) {
  const auto home = fileExplorerHome(env);
  auto homeJoin = [&](const char* sub) -> std::optional<std::string> {
    if (!home) return std::nullopt;
    return joinPath(*home, sub);
  };
  std::vector<std::optional<std::string>> candidates;
  if (kind == "image") candidates = {homeJoin("Pictures"), xdgDirFromEnvironment(env, "XDG_PICTURES_DIR", home)};
  else if (kind == "video")
    candidates = {homeJoin("Videos"), homeJoin("Movies"), xdgDirFromEnvironment(env, "XDG_VIDEOS_DIR", home)};
  else if (kind == "audio") candidates = {homeJoin("Music"), xdgDirFromEnvironment(env, "XDG_MUSIC_DIR", home)};
  else if (kind == "file")
    candidates = {homeJoin("Downloads"), xdgDirFromEnvironment(env, "XDG_DOWNLOAD_DIR", home)};
  for (const auto& c : candidates) {
    if (!c) continue;
    const std::string t = trimmedText(*c);
    if (t.empty()) continue;
    const std::string n = normalizeExplorerPath(t);
    if (isDirectory(n)) return n;
  }
  return std::nullopt;
}

// The returned path already exists as an empty file, which reserves the name against other
// programs; the caller fills it, or has to delete it when it gives up.
std::string uniquePathInDirectory(const std::string& directory, const std::string& fileName) {
  // Exclusive creation is the existence test: a file, a folder or a link of that name refuses it.
  auto tryCreate = [](const std::string& path) -> bool {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    // Only a taken name leads to another try. A missing folder or a refused permission throws at
    // once instead of running through all the numbers.
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category(), "Cannot create " + path);
  };
  const std::string first = directory + "/" + fileName;
  if (tryCreate(first)) return first;
  // The number goes before the last extension: "a.txt" gives "a_1.txt" and "a.tar.gz" gives
  // "a.tar_1.gz". A dot in front starts no extension, so ".profile" gives ".profile_1".
  const auto dot = fileName.rfind('.');
  const bool hasExt = dot != std::string::npos && dot != 0;
  const std::string stem = hasExt ? fileName.substr(0, dot) : fileName;
  const std::string ext = hasExt ? fileName.substr(dot) : std::string();
  for (int n = 1; n <= 999; ++n) {
    const std::string candidate = directory + "/" + stem + "_" + std::to_string(n) + ext;
    if (tryCreate(candidate)) return candidate;
  }
  // Reached when the plain name and the suffixes 1 to 999 are all taken. The time in milliseconds
  // goes in front, and if that name exists as well, the call throws.
  const std::string last = directory + "/" + std::to_string(nowMs()) + "_" + fileName;
  if (tryCreate(last)) return last;
  throw std::system_error(EEXIST, std::generic_category(), "No free name for " + fileName);
}

}  // namespace vantrel
