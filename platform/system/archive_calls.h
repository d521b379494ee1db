#pragma once
// libarchive as the app calls it: opened with the first archive read (an update, a voice pack, a
// ZIP's card), not with the app. Linked, it and its compressors and XML parser were a fifth of
// the libraries the application library brought to every start.
#include <archive.h>
#include <archive_entry.h>

namespace platform {
const char* archiveSoname();
}

#define VANTREL_ARCHIVE_CALLS(X)     \
  X(archive_entry_filetype)          \
  X(archive_entry_hardlink)          \
  X(archive_entry_pathname)          \
  X(archive_entry_size)              \
  X(archive_entry_size_is_set)       \
  X(archive_error_string)            \
  X(archive_read_data)               \
  X(archive_read_data_skip)          \
  X(archive_read_free)               \
  X(archive_read_new)                \
  X(archive_read_next_header)        \
  X(archive_read_open_filename)      \
  X(archive_read_open_memory)        \
  X(archive_read_support_filter_bzip2) \
  X(archive_read_support_filter_gzip)  \
  X(archive_read_support_format_gnutar) \
  X(archive_read_support_format_tar) \
  X(archive_read_support_format_zip)

#include "platform/system/lazy_calls.h"

namespace platform::libarchive {
VANTREL_LAZY_CALLS(::platform::archiveSoname(), VANTREL_ARCHIVE_CALLS)
}  // namespace platform::libarchive
