#include "platform/system/loader_tables.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef DT_RELRSZ
#define DT_RELRSZ 35
#endif
#ifndef DT_RELR
#define DT_RELR 36
#endif

namespace platform {

namespace {

struct Range {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool contains(const Range& r) const { return r.begin >= begin && r.end <= end; }
  bool overlaps(const Range& r) const { return r.begin < end && begin < r.end; }
};

struct Walk {
  std::uintptr_t page = 4096;
  std::vector<LoaderTablePages> pages;
};

// The loader rewrites most of an object's dynamic entries to absolute addresses, but not those
// of objects whose dynamic section is read-only (the vDSO) or that sit at address 0: a value
// below the object's base is still relative to it.
std::uintptr_t absolute(const dl_phdr_info& info, std::uintptr_t value) {
  return value >= info.dlpi_addr ? value : info.dlpi_addr + value;
}

void collectObject(const dl_phdr_info& info, Walk& walk) {
  const ElfW(Dyn)* dynamic = nullptr;
  Range relro;
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info.dlpi_phdr[i];
    if (ph.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr);
    if (ph.p_type == PT_GNU_RELRO) relro = {info.dlpi_addr + ph.p_vaddr, info.dlpi_addr + ph.p_vaddr + ph.p_memsz};
  }
  if (!dynamic) return;

  Range tables[3];  // RELA, REL, RELR
  Range plt;
  std::uintptr_t pltAddress = 0, pltSize = 0;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    const std::uintptr_t v = d->d_un.d_val;
    switch (d->d_tag) {
      case DT_TEXTREL: return;  // its code was written to: leave the whole object alone
      case DT_RELA: tables[0].begin = absolute(info, v); break;
      case DT_RELASZ: tables[0].end = v; break;
      case DT_REL: tables[1].begin = absolute(info, v); break;
      case DT_RELSZ: tables[1].end = v; break;
      case DT_RELR: tables[2].begin = absolute(info, v); break;
      case DT_RELRSZ: tables[2].end = v; break;
      case DT_JMPREL: pltAddress = absolute(info, v); break;
      case DT_PLTRELSZ: pltSize = v; break;
      case DT_FLAGS:
        if (v & DF_TEXTREL) return;
        break;
      default: break;
    }
  }
  // The PLT's table is read on each first call of a lazily bound function; its pages stay.
  if (pltAddress) plt = {pltAddress & ~(walk.page - 1), (pltAddress + pltSize + walk.page - 1) & ~(walk.page - 1)};

  for (Range& table : tables) {
    if (!table.begin || !table.end) continue;
    table.end += table.begin;  // it held the size
    // Whole pages inside the table only: its neighbours (symbols, strings) are still read.
    const Range pages{(table.begin + walk.page - 1) & ~(walk.page - 1), table.end & ~(walk.page - 1)};
    if (pages.begin >= pages.end || pages.overlaps(plt) || pages.overlaps(relro)) continue;
    // A page the loader or anyone wrote is a private copy that a drop would reset to the file's
    // bytes: only a segment that was never writable qualifies.
    bool readOnly = false;
    for (int i = 0; i < info.dlpi_phnum; ++i) {
      const ElfW(Phdr)& ph = info.dlpi_phdr[i];
      if (ph.p_type != PT_LOAD) continue;
      const Range segment{info.dlpi_addr + ph.p_vaddr, info.dlpi_addr + ph.p_vaddr + ph.p_memsz};
      if (segment.contains(pages)) readOnly = !(ph.p_flags & PF_W);
    }
    if (readOnly) walk.pages.push_back({pages.begin, pages.end});
  }
}

}  // namespace

std::vector<LoaderTablePages> loaderTablePages() {
  Walk walk;
  walk.page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        collectObject(*info, *static_cast<Walk*>(data));
        return 0;
      },
      &walk);
  return walk.pages;
}

std::size_t releaseLoaderTables() {
  std::size_t released = 0;
  for (const auto& pages : loaderTablePages())
    if (madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin, MADV_DONTNEED) == 0)
      released += pages.end - pages.begin;
  return released;
}

}  // namespace platform
