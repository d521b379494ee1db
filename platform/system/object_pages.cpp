#include "platform/system/object_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/system/loaded_object.h"

namespace platform {

namespace {

// /proc/self/pagemap's bits: in memory, swapped out, and a page of a file (or shared) rather than
// a private copy.
constexpr std::uint64_t kPresent = 1ull << 63;
constexpr std::uint64_t kSwapped = 1ull << 62;
constexpr std::uint64_t kFilePage = 1ull << 61;

}  // namespace

std::vector<PageRange> unwrittenObjectSegments() {
  struct Walk {
    std::uintptr_t page;
    std::vector<PageRange> segments;
  } walk{static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& w = *static_cast<Walk*>(data);
        if (isVdso(*info) || hasTextRelocations(*info)) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
          // RELRO lies in a writable segment, so it is never among these.
          if (ph.p_flags & PF_W) continue;
          // Whole pages only: a segment's last page may be shared with the next, writable one.
          const std::uintptr_t first = (begin + w.page - 1) & ~(w.page - 1), last = end & ~(w.page - 1);
          if (first < last) w.segments.push_back({first, last});
        }
        return 0;
      },
      &walk);
  return walk.segments;
}

std::size_t releaseObjectPages() {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return 0;
  std::size_t released = 0;
  std::array<std::uint64_t, 512> entries{};
  for (const auto& segment : unwrittenObjectSegments()) {
    // Runs of pages in memory and still the file's, each dropped in one call. A run goes on over
    // pages not in memory at all (a drop leaves them as they are), so each call (and the flush of
    // other cores' address caches it brings) covers as much as it can; a private copy ends it.
    std::uintptr_t runBegin = 0, runEnd = 0;
    std::size_t runPresent = 0;
    const auto flush = [&] {
      if (runBegin < runEnd && madvise(reinterpret_cast<void*>(runBegin), runEnd - runBegin, MADV_DONTNEED) == 0)
        released += runPresent;
      runBegin = runEnd = 0;
      runPresent = 0;
    };
    for (std::uintptr_t at = segment.begin; at < segment.end;) {
      const std::size_t count = std::min<std::size_t>(entries.size(), (segment.end - at) / page);
      const auto bytes = static_cast<ssize_t>(count * sizeof(std::uint64_t));
      // pagemap answers only reads of whole entries, at the page's index.
      if (pread(pagemap, entries.data(), static_cast<size_t>(bytes), static_cast<off_t>(at / page * sizeof(std::uint64_t))) != bytes) {
        flush();
        break;
      }
      for (std::size_t i = 0; i < count; ++i, at += page) {
        const std::uint64_t e = entries[i];
        if ((e & (kPresent | kFilePage)) == (kPresent | kFilePage)) {
          if (!runEnd) runBegin = at;
          runEnd = at + page;
          runPresent += page;
        } else if (e & (kPresent | kSwapped)) {
          flush();  // a private copy, in memory or swapped out
        }
      }
    }
    flush();
  }
  close(pagemap);
  return released;
}

}  // namespace platform
