/*
 * Wraps libarchive as a forward-only walk over the files of a ZIP archive. After openMemory or
 * openFile, nextFile moves to the next acceptable entry and readCapped reads the content of that
 * entry, so it has to run before nextFile is called again. Going back needs a new reader.
 */
#include "application/core/chat/file_cards/zip_reader.h"

#include "platform/system/archive_calls.h"

namespace vantrel {

namespace la = platform::libarchive;

std::string normalisedZipEntryName(std::string_view name) {
  std::string out(name);
  // Bytes of multi-byte UTF-8 characters are never in these ASCII ranges, so they pass unchanged.
  for (auto& c : out) {
    if (c == '\\') c = '/';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isTraversalZipEntryName(std::string_view name) {
  if (name.empty() || name[0] == '/') return true;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t slash = name.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    // Whole segments are compared: "a/../b" is refused, "a..b/c" is not.
    if (name.substr(start, end - start) == "..") return true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

void ZipReader::Free::operator()(archive* a) const {
  if (a) la::archive_read_free(a);
}

std::optional<ZipReader> ZipReader::openMemory(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  ZipReader r(la::archive_read_new());
  la::archive_read_support_format_zip(r.a_.get());
  if (la::archive_read_open_memory(r.a_.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return std::nullopt;
  return r;
}

std::optional<ZipReader> ZipReader::openFile(const std::string& path) {
  ZipReader r(la::archive_read_new());
  la::archive_read_support_format_zip(r.a_.get());
  if (la::archive_read_open_filename(r.a_.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
  return r;
}

std::optional<std::string> ZipReader::nextFile() {
  archive_entry* e = nullptr;
  // Any result but ARCHIVE_OK ends the walk, warnings included, so the caller cannot tell the end
  // from a break.
  while (la::archive_read_next_header(a_.get(), &e) == ARCHIVE_OK) {
    const char* p = la::archive_entry_pathname(e);
    // An entry without a readable name becomes "", which isTraversalZipEntryName refuses, so it is
    // skipped.
    std::string name = normalisedZipEntryName(p ? p : "");
    if (la::archive_entry_filetype(e) == AE_IFREG && !isTraversalZipEntryName(name)) return name;
    la::archive_read_data_skip(a_.get());
  }
  return std::nullopt;
}

std::optional<std::string> ZipReader::readCapped(std::size_t cap) {
  std::string out;
  char buf[16 * 1024];
  while (true) {
    const la_ssize_t n = la::archive_read_data(a_.get(), buf, sizeof buf);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    // Checked before appending, so `out` never grows past the cap; content of exactly `cap` bytes
    // is accepted.
    if (out.size() + static_cast<std::size_t>(n) > cap) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace vantrel
