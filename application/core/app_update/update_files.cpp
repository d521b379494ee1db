/*
 * Provides the file side of the update: where archives and private files live, how archives are
 * hashed and how the updater script is read and written. StreamingSha256 can absorb an existing
 * part, follow a download block by block and give its digest at any point; sha256OfFile runs the
 * same class over a finished file. The script comes from an archive or the install folder, in both
 * cases under a size limit. The install folder override is the only mutable global state and is
 * guarded by a mutex.
 */
#include "application/core/common/posix_file.h"
#include "application/core/app_update/update_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "application/core/local_db/local_db.h"
#include "platform/system/archive_calls.h"

namespace vantrel::update_files {

namespace fs = std::filesystem;
namespace la = platform::libarchive;

namespace {

std::mutex installMutex;
// Empty means no override; read and written under installMutex.
fs::path installOverride;

// A variable set to an empty string counts as unset, so updatesDir moves on to its next choice.
std::string envDir(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// Writes lower-case digits, high half first: the byte 0xAF becomes "af". Digests are compared as
// text, so the case matters.
std::string toHex(const unsigned char* d, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(digits[d[i] >> 4]);
    out.push_back(digits[d[i] & 15]);
  }
  return out;
}

class FileDescriptor {
 public:
  // Accepts a failed open as it is and leaves errno alone, so callers can test get() and still
  // report the error.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads through `fd` in blocks of 1 MiB, at most `limit` bytes (negative: to the end).
template <class Fn>
std::int64_t readBlocks(int fd, std::int64_t limit, Fn&& fn) {
  std::vector<char> buf(1 << 20);
  std::int64_t total = 0;
  while (limit < 0 || total < limit) {
    // With a limit of 1500000 the first read asks for 1048576 bytes and the next for at most
    // 451424, so nothing beyond the limit is consumed.
    const std::size_t want = limit < 0 ? buf.size() : static_cast<std::size_t>(std::min<std::int64_t>(buf.size(), limit - total));
    const ssize_t n = ::read(fd, buf.data(), want);
    if (n < 0) {
      // A signal interrupted the call before it read anything; it is simply repeated.
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "read");
    }
    // The file may end before the limit; the smaller total tells the caller.
    if (n == 0) break;
    fn(buf.data(), static_cast<std::size_t>(n));
    total += n;
  }
  return total;
}

// No absolute path and no ".." step: the entry names a place inside the archive's own tree.
bool safeEntryPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  // Compares whole path steps, so "a..b" passes and "a/../b" does not.
  for (const auto& part : fs::path(path))
    if (part == "..") return false;
  return true;
}

}  // namespace

struct StreamingSha256::Ctx {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Ctx() { EVP_MD_CTX_free(md); }
};

// Prefers XDG_DATA_HOME, then HOME, then the application's own folder. Every call creates the
// folder if needed and throws if it cannot.
fs::path updatesDir() {
  fs::path dir;
  if (auto data = envDir("XDG_DATA_HOME"); !data.empty()) dir = fs::path(data) / "Vantrel" / "updates";
  else if (auto home = envDir("HOME"); !home.empty()) dir = fs::path(home) / ".local" / "share" / "Vantrel" / "updates";
  else dir = fs::path(LocalDb::applicationSupportDirectory()) / "updates";
  fs::create_directories(dir);
  return dir;
}

fs::path privateDir() {
  const fs::path d = fs::path(LocalDb::applicationSupportDirectory()) / "updater";
  ensureOwnPrivateDir(d, "updater folder");
  return d;
}

// Works as far as it can: errors are dropped and files may remain. writeNewFile then fails for a
// name still in use.
void clearPrivateDir() {
  try {
    for (const auto& e : fs::directory_iterator(privateDir())) {
      std::error_code ec;
      // Removing a link deletes the link and not its target; subfolders stay.
      if (e.is_symlink(ec) || e.is_regular_file(ec)) fs::remove(e.path(), ec);
    }
  } catch (const std::exception&) {
  }
}

fs::path installDir() {
  {
    std::lock_guard lock(installMutex);
    if (!installOverride.empty()) return installOverride;
  }
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  // If the executable cannot be resolved, the current directory takes its place.
  return ec ? fs::current_path(ec) : exe.parent_path();
}

void setInstallDirForTesting(const fs::path& dir) {
  std::lock_guard lock(installMutex);
  installOverride = dir;
}

std::optional<std::int64_t> buildNumberOfFileName(const std::string& name) {
  static const std::regex version(R"(v(\d+)\.(\d+)\.(\d+))");
  std::smatch m;
  if (!std::regex_search(name, m, version)) return std::nullopt;
  try {
    // v1.2.3 becomes 10203. Numbers follow version order as long as minor and patch stay below
    // 100; a field too large for stoll gives nullopt.
    return std::stoll(m[1].str()) * 10000 + std::stoll(m[2].str()) * 100 + std::stoll(m[3].str());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A path that does not exist, one that is not a regular file and an empty file all give 0, which
// callers read as nothing to resume.
std::int64_t fileSize(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::string sha256OfFile(const fs::path& path) {
  StreamingSha256 sha;
  // O_NOFOLLOW makes a link in the last step of the path fail, and O_CLOEXEC keeps the descriptor
  // out of programs started later.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) throw std::system_error(errno, std::generic_category(), "open " + path.filename().string());
  readBlocks(fd.get(), -1, [&](const char* d, std::size_t n) { sha.written(d, n); });
  return sha.hex();
}

StreamingSha256::StreamingSha256() : ctx_(std::make_unique<Ctx>()) {
  EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr);
}
// Defined here because unique_ptr needs the complete Ctx to delete it.
StreamingSha256::~StreamingSha256() = default;

void StreamingSha256::restart() {
  EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr);
  bytes_ = 0;
  // The count tells streamInto's progress callback that the bytes kept from before are gone.
  ++restarts_;
}

void StreamingSha256::written(const char* data, std::size_t size) {
  EVP_DigestUpdate(ctx_->md, data, size);
  // Kept in step with the digest, so downloadRelease can compare it with the size on disk.
  bytes_ += static_cast<std::int64_t>(size);
}

bool StreamingSha256::absorbFile(const fs::path& path, std::int64_t bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // A file that cannot be opened is fine only if no bytes were expected from it.
  if (fd.get() < 0) return bytes == 0;
  // False if the file is shorter than asked; bytes beyond the count are not hashed.
  return readBlocks(fd.get(), bytes, [&](const char* d, std::size_t n) { written(d, n); }) == bytes;
}

std::string StreamingSha256::hex() const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  // Finishing ends a context, so a copy is finished and the original can take more data.
  EVP_MD_CTX_copy_ex(copy, ctx_->md);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_DigestFinal_ex(copy, out, &n);
  EVP_MD_CTX_free(copy);
  return toHex(out, n);
}

// Returns the first matching script, or nullopt if there is no archive or no script in it. A
// damaged archive or an exceeded limit throws.
std::optional<std::string> updaterScriptFromArchive(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto closeArchive = [](struct archive* opened) { la::archive_read_free(opened); };
  std::unique_ptr<struct archive, decltype(closeArchive)> a(la::archive_read_new(), closeArchive);
  // Only gzip and tar are enabled, so other formats are not recognised.
  la::archive_read_support_filter_gzip(a.get());
  la::archive_read_support_format_tar(a.get());
  if (la::archive_read_open_filename(a.get(), path.c_str(), 1 << 16) != ARCHIVE_OK)
    throw std::runtime_error(std::string("archive: ") + la::archive_error_string(a.get()));
  struct archive_entry* entry = nullptr;
  for (int n = 0; n < kMaxArchiveEntries; ++n) {
    const int r = la::archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
      throw std::runtime_error(std::string("archive: ") + (la::archive_error_string(a.get()) ? la::archive_error_string(a.get()) : "bad entry"));
    const char* name = la::archive_entry_pathname(entry);
    if (!name || la::archive_entry_filetype(entry) != AE_IFREG || !safeEntryPath(name)) continue;
    // Only the last step of the name counts, so the script may lie in any folder of the archive.
    if (fs::path(name).filename() != "vantrel_updater.sh") continue;
    const la_int64_t size = la::archive_entry_size(entry);
    if (size < 0 || static_cast<std::size_t>(size) > kMaxUpdaterScriptBytes)
      throw std::runtime_error("archive: the updater script is larger than allowed");
    std::string content;
    char buf[65536];
    for (;;) {
      const la_ssize_t got = la::archive_read_data(a.get(), buf, sizeof buf);
      if (got < 0) throw std::runtime_error(std::string("archive: ") + la::archive_error_string(a.get()));
      if (got == 0) break;
      content.append(buf, static_cast<std::size_t>(got));
      // Checked again on the data actually read, so the limit does not rest on the size in the
      // entry header.
      if (content.size() > kMaxUpdaterScriptBytes) throw std::runtime_error("archive: the updater script is larger than allowed");
    }
    return content;
  }
  // Reaching the limit is an error, so an archive searched only in part is not taken for one
  // without a script.
  throw std::runtime_error("archive: too many entries");
}

std::optional<std::string> updaterScriptFromInstallDir(const fs::path& dir) {
  const fs::path script = dir / "vantrel_updater.sh";
  FileDescriptor fd(::open(script.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  // Tests the open descriptor, so the check and the read concern the same file even if the path is
  // replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxUpdaterScriptBytes)
    return std::nullopt;
  std::string content;
  // The limit holds here too, in case the file grew after the check.
  readBlocks(fd.get(), static_cast<std::int64_t>(kMaxUpdaterScriptBytes), [&](const char* d, std::size_t n) { content.append(d, n); });
  return content;
}

std::string withoutCarriageReturns(std::string text) {
  // Turns CRLF into LF; a carriage return after the "#!" line would become part of the
  // interpreter's name.
  std::erase(text, '\r');
  return text;
}

void writeNewFile(const fs::path& path, const std::string& content, unsigned mode) {
  // O_EXCL refuses a name that already exists, a link included, so nothing is overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.filename().string());
  std::size_t done = 0;
  try {
    while (done < content.size()) {
      // A write may take only part of the data; done marks where the next one continues.
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::system_error(errno, std::generic_category(), "write " + path.filename().string());
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
    // The mode asked for, whatever the umask took away.
    if (::fchmod(fd, mode) != 0) throw std::system_error(errno, std::generic_category(), "chmod");
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    // By now the incomplete file is closed and deleted, so its name is free for another try.
    throw;
  }
  ::close(fd);
}

}  // namespace vantrel::update_files
