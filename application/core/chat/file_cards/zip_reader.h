#pragma once
// One road into another person's ZIP archive (an e-book, an Android package): libarchive with
// the ZIP format only, entry names normalised (backslashes become slashes, ASCII lower case),
// entries that are no regular file or whose names would leave the archive's root skipped, and
// content read with a cap on the bytes actually decompressed (a header's size is not trusted).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct archive;

namespace vantrel {

// Backslashes to slashes, ASCII letters to lower case.
std::string normalisedZipEntryName(std::string_view name);
// Absolute, or with a ".." segment (on a normalised name).
bool isTraversalZipEntryName(std::string_view normalisedName);

class ZipReader {
 public:
  // None when the data or the file is no readable ZIP archive.
  static std::optional<ZipReader> openMemory(std::string_view bytes);  // the bytes must outlive the reader
  static std::optional<ZipReader> openFile(const std::string& path);

  // The normalised name of the next regular file entry; none at the end or when the archive breaks.
  std::optional<std::string> nextFile();
  // The current entry's content; none when it breaks or decompresses past `cap` bytes.
  std::optional<std::string> readCapped(std::size_t cap);

 private:
  struct Free {
    void operator()(archive* a) const;
  };
  explicit ZipReader(archive* a) : a_(a) {}
  std::unique_ptr<archive, Free> a_;
};

}  // namespace vantrel
