/*
 * Streams a bzip2 tar through libarchive and writes the accepted files itself, one entry at a
 * time. Names pass voicePackEntryTarget before anything touches the disk; a refused entry is
 * counted and passed over, while a broken archive, a failed write or a passed cap ends the run
 * with an exception. The size caps are held against bytes really unpacked, ahead of the write, so
 * the chunk that passes a cap is not written.
 */
#include "application/services/read_aloud/voice_pack_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/system/archive_calls.h"

namespace vantrel {

namespace fs = std::filesystem;
namespace la = platform::libarchive;

namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { la::archive_read_free(a); }
};

void makeDirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error("Cannot create " + dir.string() + ": " + ec.message());
}

// write may take fewer bytes than asked, so the loop moves on by what was taken and retries after
// a signal. The descriptor stays the caller's to close, also on a throw.
void writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write");
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// Works on the text of the name alone. Normalising first folds inner steps: "a/../b" becomes "b"
// and is kept, "a/../../b" becomes "../b" and is refused by the loop. The archive's own "./" entry
// becomes "." and gives none.
std::optional<fs::path> voicePackEntryTarget(const fs::path& destDir, const std::string& name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  const fs::path rel = fs::path(name).lexically_normal();
  if (rel.empty() || rel.is_absolute() || rel == ".") return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return destDir / rel;
}

VoicePackExtractResult extractVoicePackArchive(const fs::path& archivePath, const fs::path& destDir,
                                               const VoicePackExtractLimits& limits) {
  std::error_code ec;
  if (!fs::is_regular_file(archivePath, ec))
    throw std::runtime_error("Cannot extract — archive missing: " + archivePath.string());
  std::unique_ptr<archive, ArchiveCloser> a(la::archive_read_new());
  la::archive_read_support_filter_bzip2(a.get());
  la::archive_read_support_format_tar(a.get());
  la::archive_read_support_format_gnutar(a.get());
  if (la::archive_read_open_filename(a.get(), archivePath.c_str(), 256 * 1024) != ARCHIVE_OK)
    throw std::runtime_error(std::string("Cannot open archive: ") + la::archive_error_string(a.get()));
  makeDirs(destDir);
  VoicePackExtractResult result;
  std::uint64_t total = 0;
  std::size_t entries = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = la::archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
      throw std::runtime_error(std::string("Archive unreadable: ") + la::archive_error_string(a.get()));
    // Counted before any filtering, so skipped entries use up the cap too.
    if (++entries > limits.maxEntries) throw std::runtime_error("Archive has too many entries");
    const char* raw = la::archive_entry_pathname(entry);
    const auto target = raw ? voicePackEntryTarget(destDir, raw) : std::nullopt;
    const mode_t type = la::archive_entry_filetype(entry);
    // A hard link can carry the regular file type, so it needs its own test. The data of a skipped
    // entry is passed over by the next header read.
    if (!target || la::archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
      ++result.skipped;
      continue;
    }
    if (type == AE_IFDIR) {
      makeDirs(*target);
      continue;
    }
    // An early refusal by the declared size; the header may lack one, so the read loop counts
    // again.
    if (la::archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(la::archive_entry_size(entry)) > limits.maxFileBytes)
      throw std::runtime_error("Archive entry too large: " + std::string(raw));
    makeDirs(target->parent_path());
    // Clears the way for O_EXCL: when an archive names a file twice, the later entry replaces the
    // earlier one and both count as written.
    fs::remove(*target, ec);
    const int fd = ::open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + target->string());
    std::uint64_t fileBytes = 0;
    try {
      char buf[64 * 1024];
      for (;;) {
        const la_ssize_t n = la::archive_read_data(a.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) throw std::runtime_error(std::string("Archive data unreadable: ") + la::archive_error_string(a.get()));
        fileBytes += static_cast<std::uint64_t>(n);
        total += static_cast<std::uint64_t>(n);
        if (fileBytes > limits.maxFileBytes) throw std::runtime_error("Archive entry too large: " + std::string(raw));
        if (total > limits.maxTotalBytes) throw std::runtime_error("Archive unpacks larger than allowed");
        writeAll(fd, buf, static_cast<std::size_t>(n));
      }
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    ++result.written;
  }
  return result;
}

}  // namespace vantrel
