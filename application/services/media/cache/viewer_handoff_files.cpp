/*
 * Prepares received files for opening in another program and cleans up afterwards. One part judges
 * by name, type and first bytes whether a file could be run; another writes a private copy into a
 * folder derived from the source path and URL. The removals check a path's place in the folder
 * layout before they go beyond the named copy, so folderFor, remove and isDecryptedViewFile must
 * agree on that layout. No state is kept between calls.
 */
#include "application/services/media/cache/viewer_handoff_files.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "application/core/common/text_trim.h"
#include "application/e2e/media/e2e_private_files.h"

namespace vantrel::ViewerHandoffFiles {

namespace fs = std::filesystem;

namespace {

// Entries are lower case and without a dot, the form extensionOf returns; an entry written
// otherwise would never match.
constexpr const char* kExecutableExtensions[] = {
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "command", "run", "bin", "appimage", "py", "pyw", "pl",
    "rb", "php", "lua", "tcl", "jar", "jnlp", "exe", "msi", "com", "bat", "cmd", "scr", "ps1", "vbs", "vbe", "wsf",
    "html", "htm", "xhtml", "shtml", "mht", "mhtml", "hta", "elf", "so", "out"};

bool isExecutableMime(const std::string& mime) {
  static const char* const kinds[] = {"application/x-desktop", "application/x-executable", "application/x-sharedlib",
                                      "application/x-pie-executable", "application/x-elf", "application/x-shellscript",
                                      "application/x-sh", "text/x-shellscript", "text/x-sh", "text/x-python",
                                      "text/x-python3", "application/x-python", "text/x-perl", "application/x-perl",
                                      "application/x-ruby", "text/x-php", "application/x-php", "application/java-archive",
                                      "application/x-java-archive", "application/x-java-jnlp-file",
                                      "application/x-msdownload", "application/x-ms-dos-executable",
                                      "application/x-msi", "application/vnd.microsoft.portable-executable",
                                      "application/x-appimage", "text/html", "application/xhtml+xml",
                                      "application/x-bat", "application/x-msdos-program"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return mime == k; });
}

// "run.SH" gives "sh", and ".sh" does as well. "README" and "name." give an empty string, which
// matches no listed kind.
std::string extensionOf(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return {};
  return asciiLowered(name.substr(dot + 1));
}

bool executableContent(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::array<char, 64> head{};
  in.read(head.data(), head.size());
  // The string is cut to the bytes read, so a file shorter than 64 bytes is compared without the
  // buffer's zeros.
  const std::string h(head.data(), static_cast<std::size_t>(in.gcount()));
  if (h.rfind("\x7f" "ELF", 0) == 0 || h.rfind("#!", 0) == 0 || h.rfind("MZ", 0) == 0) return true;
  // A desktop entry may open with comments or blank lines.
  return h.find("[Desktop Entry]") != std::string::npos;
}

}  // namespace

std::string sanitizedName(const std::optional<std::string>& name) {
  std::string out = name && !name->empty() ? *name : "file";
  // "a/b:c.txt" becomes "a_b_c.txt". For a zero byte strchr would find the list's own terminator,
  // hence the second test.
  for (char& c : out)
    if (std::strchr("\\/:*?\"<>|", c) && c != '\0') c = '_';
  // A name of dots alone would leave the folder.
  if (out.find_first_not_of('.') == std::string::npos) out = "file";
  return out;
}

// One match is enough, whichever of the three tests gives it. The content comes last, so the file
// is opened just when neither name nor type has settled the matter.
bool isExecutableKind(const std::optional<std::string>& name, const std::optional<std::string>& mimeType,
                      const fs::path& file) {
  if (name) {
    const std::string ext = extensionOf(*name);
    if (std::any_of(std::begin(kExecutableExtensions), std::end(kExecutableExtensions),
                    [&](const char* e) { return ext == e; }))
      return true;
  }
  if (mimeType) {
    std::string mime = asciiLowered(*mimeType);
    // Parameters are dropped: "Text/HTML ; charset=utf-8" is lowered and cut to "text/html ", then
    // loses its trailing space. Without a semicolon the whole string stays.
    mime = mime.substr(0, mime.find(';'));
    while (!mime.empty() && mime.back() == ' ') mime.pop_back();
    if (isExecutableMime(mime)) return true;
  }
  return !file.empty() && executableContent(file);
}

fs::path folderFor(const fs::path& source, const std::string& url) {
  // The same source and URL lead to the same folder each time, which lets makeCopy replace its
  // earlier copy. 32 hex digits, 128 bits of the digest, name the folder.
  const std::string material = source.string() + '\n' + url;
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, material.c_str(), static_cast<gssize>(material.size()));
  std::string hex = digest ? digest : "";
  g_free(digest);
  return E2ePrivateFiles::dir() / "open" / hex.substr(0, 32);
}

fs::path makeCopy(const fs::path& source, const std::string& url, const std::string& name) {
  const fs::path folder = folderFor(source, url);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error("copy folder: " + ec.message());
  // The mode is set on "open" and on the digest folder, also when they existed before.
  fs::permissions(folder.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  const fs::path target = folder / sanitizedName(name);
  // Always a fresh copy: what lies there may be stale or a link planted by someone else.
  fs::remove(target, ec);
  // The source is opened before the target is created, so an unreadable source leaves no empty
  // copy behind.
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::runtime_error("copy source unreadable");
  const int fd = E2ePrivateFiles::createExclusive(target);
  std::array<char, 1 << 16> buf{};
  bool ok = true;
  while (ok && in) {
    in.read(buf.data(), buf.size());
    std::streamsize n = in.gcount();
    const char* p = buf.data();
    // write may take less than it was given: of 65536 bytes it might accept 40000, and the next
    // turn offers the other 25536. A result of zero counts as failure, so the loop cannot spin.
    while (ok && n > 0) {
      const ssize_t w = ::write(fd, p, static_cast<std::size_t>(n));
      if (w <= 0) ok = false;
      else {
        p += w;
        n -= w;
      }
    }
  }
  // The read loop ends on an error as well as at the end of the file; eof tells the two apart.
  // fsync brings out delayed write errors before the copy is handed over.
  ok = ok && in.eof() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    fs::remove(target, ec);
    throw std::runtime_error("copy failed");
  }
  return target;
}

void remove(const fs::path& copy) {
  if (copy.empty()) return;
  std::error_code ec;
  fs::remove(copy, ec);
  // The digest folder holds only this copy; an unrelated folder is never emptied.
  const fs::path folder = copy.parent_path();
  // fs::remove deletes a folder only when it is empty, so a second copy under another name keeps
  // the folder, and the error is left in ec.
  if (folder.parent_path().filename() == "open") fs::remove(folder, ec);
}

// Just direct children of the private folder qualify: "<private>/a.png" can pass,
// "<private>/open/<digest>/a.png" cannot. Both sides are resolved first, so links or ".." in the
// path do not upset the comparison.
bool isDecryptedViewFile(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(path, ec).parent_path();
  if (ec) return false;
  std::error_code ec2;
  const fs::path privateDir = fs::weakly_canonical(E2ePrivateFiles::dir(), ec2);
  // The type is read from the path as given, without following it, so a symbolic link is refused
  // even when its target would qualify.
  return !ec2 && folder == privateDir && fs::is_regular_file(fs::symlink_status(path, ec));
}

void removeDecryptedViews(const std::vector<fs::path>& shown) {
  for (const auto& path : shown) {
    std::error_code ec;
    if (isDecryptedViewFile(path)) fs::remove(path, ec);
  }
}

}  // namespace vantrel::ViewerHandoffFiles
