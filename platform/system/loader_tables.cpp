#include "platform/system/loader_tables.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/system/loaded_object.h"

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
  std::vector<PageRange> pages;
};

// The loader rewrites most of an object's dynamic entries to absolute addresses, but not those
// of objects whose dynamic section is read-only (the vDSO) or that sit at address 0: a value
// below the object's base is still relative to it.
std::uintptr_t absolute(const dl_phdr_info& info, std::uintptr_t value) {
  return value >= info.dlpi_addr ? value : info.dlpi_addr + value;
}

// The number of dynamic symbols, read from the hash tables: the dynamic section gives no size
// for the symbol table. DT_HASH's chain count is that number; a GNU hash table's chains end at
// the highest symbol one of its buckets leads to. 0 when neither is there.
std::size_t symbolCount(std::uintptr_t sysvHash, std::uintptr_t gnuHash) {
  if (sysvHash) return reinterpret_cast<const std::uint32_t*>(sysvHash)[1];
  if (!gnuHash) return 0;
  const auto* header = reinterpret_cast<const std::uint32_t*>(gnuHash);
  const std::uint32_t buckets = header[0], symbolOffset = header[1], bloomWords = header[2];
  const auto* bucket = reinterpret_cast<const std::uint32_t*>(gnuHash + 16 + bloomWords * sizeof(ElfW(Addr)));
  const std::uint32_t* chain = bucket + buckets;
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; i < buckets; ++i) last = std::max(last, bucket[i]);
  if (last < symbolOffset) return symbolOffset;
  while (!(chain[last - symbolOffset] & 1)) ++last;
  return last + 1;
}

std::uintptr_t gnuHashSize(std::uintptr_t gnuHash, std::size_t symbols) {
  const auto* header = reinterpret_cast<const std::uint32_t*>(gnuHash);
  const std::size_t chains = symbols > header[1] ? symbols - header[1] : 0;
  return 16 + header[2] * sizeof(ElfW(Addr)) + (header[0] + chains) * sizeof(std::uint32_t);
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
  // The kernel's own mapping, and an object whose code was written to: left alone whole.
  if (isVdso(info) || hasTextRelocations(info)) return;

  // Relocations (RELA, REL, RELR) and the symbol tables (symbols, their names and versions, the
  // hash tables), each as begin and size.
  enum { kRela, kRel, kRelr, kSymbols, kNames, kVersions, kSysvHash, kGnuHash, kTables };
  Range tables[kTables];
  Range plt;
  std::uintptr_t pltAddress = 0, pltSize = 0, symbolSize = sizeof(ElfW(Sym));
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    const std::uintptr_t v = d->d_un.d_val;
    switch (d->d_tag) {
      case DT_RELA: tables[kRela].begin = absolute(info, v); break;
      case DT_RELASZ: tables[kRela].end = v; break;
      case DT_REL: tables[kRel].begin = absolute(info, v); break;
      case DT_RELSZ: tables[kRel].end = v; break;
      case DT_RELR: tables[kRelr].begin = absolute(info, v); break;
      case DT_RELRSZ: tables[kRelr].end = v; break;
      case DT_SYMTAB: tables[kSymbols].begin = absolute(info, v); break;
      case DT_SYMENT: symbolSize = v; break;
      case DT_STRTAB: tables[kNames].begin = absolute(info, v); break;
      case DT_STRSZ: tables[kNames].end = v; break;
      case DT_VERSYM: tables[kVersions].begin = absolute(info, v); break;
      case DT_HASH: tables[kSysvHash].begin = absolute(info, v); break;
      case DT_GNU_HASH: tables[kGnuHash].begin = absolute(info, v); break;
      case DT_JMPREL: pltAddress = absolute(info, v); break;
      case DT_PLTRELSZ: pltSize = v; break;
      default: break;
    }
  }
  // The PLT's table is read on each first call of a lazily bound function; its pages stay.
  if (pltAddress) plt = {pltAddress & ~(walk.page - 1), (pltAddress + pltSize + walk.page - 1) & ~(walk.page - 1)};
  // Dropped symbol tables are only read again by a later look-up (a library loaded, dlsym, a
  // lazy binding), which brings back the pages it reads.
  const std::size_t symbols = symbolCount(tables[kSysvHash].begin, tables[kGnuHash].begin);
  if (symbols) {
    tables[kSymbols].end = tables[kSymbols].begin ? symbols * symbolSize : 0;
    tables[kVersions].end = tables[kVersions].begin ? symbols * sizeof(ElfW(Half)) : 0;
    if (tables[kSysvHash].begin) {
      const auto* header = reinterpret_cast<const std::uint32_t*>(tables[kSysvHash].begin);
      tables[kSysvHash].end = (2 + header[0] + header[1]) * sizeof(std::uint32_t);
    }
    if (tables[kGnuHash].begin) tables[kGnuHash].end = gnuHashSize(tables[kGnuHash].begin, symbols);
  } else {
    tables[kSymbols] = tables[kVersions] = tables[kSysvHash] = tables[kGnuHash] = {};
  }

  // Tables that lie side by side are released as one span, so the page they share goes too. What
  // lies between two of them (alignment, the version needs, a note) is read at load alone.
  std::vector<Range> spans;
  for (Range& table : tables) {
    if (!table.begin || !table.end) continue;
    spans.push_back({table.begin, table.begin + table.end});  // end held the size
  }
  std::sort(spans.begin(), spans.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::vector<Range> merged;
  for (const Range& span : spans) {
    if (!merged.empty() && span.begin <= merged.back().end + walk.page)
      merged.back().end = std::max(merged.back().end, span.end);
    else
      merged.push_back(span);
  }

  for (const Range& span : merged) {
    // Whole pages inside the span only: its neighbours (constants, code) are still read.
    const Range pages{(span.begin + walk.page - 1) & ~(walk.page - 1), span.end & ~(walk.page - 1)};
    if (pages.begin >= pages.end || pages.overlaps(relro)) continue;
    // A page the loader or anyone wrote is a private copy that a drop would reset to the file's
    // bytes: only a segment that was never writable qualifies.
    bool readOnly = false;
    for (int i = 0; i < info.dlpi_phnum; ++i) {
      const ElfW(Phdr)& ph = info.dlpi_phdr[i];
      if (ph.p_type != PT_LOAD) continue;
      const Range segment{info.dlpi_addr + ph.p_vaddr, info.dlpi_addr + ph.p_vaddr + ph.p_memsz};
      if (segment.contains(pages)) readOnly = !(ph.p_flags & PF_W);
    }
    if (!readOnly) continue;
    // The PLT's table splits the span.
    if (pages.overlaps(plt)) {
      if (pages.begin < plt.begin) walk.pages.push_back({pages.begin, plt.begin});
      if (plt.end < pages.end) walk.pages.push_back({plt.end, pages.end});
    } else {
      walk.pages.push_back({pages.begin, pages.end});
    }
  }
}

}  // namespace

std::vector<PageRange> loaderTablePages() {
  // An object's tables stay where they are while it is loaded, so each is found once: finding
  // them reads its hash tables, which every later release would otherwise fault back in only to
  // drop them again. Any object unloaded since (the loader's count of unloads) empties what was
  // found. Never destroyed: a worker may release while the process exits.
  struct Found {
    std::mutex m;
    unsigned long long unloads = 0;
    std::map<std::pair<std::uintptr_t, std::string>, std::vector<PageRange>> byObject;
    Walk walk;
  };
  static Found& found = *new Found;
  std::lock_guard<std::mutex> lock(found.m);
  found.walk.page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  found.walk.pages.clear();
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t size, void* data) {
        auto& f = *static_cast<Found*>(data);
        Walk one{f.walk.page, {}};
        const std::vector<PageRange>* pages = &one.pages;
        if (size < offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
          collectObject(*info, one);
        } else {
          if (info->dlpi_subs != f.unloads) {
            f.byObject.clear();
            f.unloads = info->dlpi_subs;
          }
          auto key = std::pair(static_cast<std::uintptr_t>(info->dlpi_addr), std::string(info->dlpi_name ? info->dlpi_name : ""));
          auto it = f.byObject.find(key);
          if (it == f.byObject.end()) {
            collectObject(*info, one);
            it = f.byObject.emplace(std::move(key), std::move(one.pages)).first;
          }
          pages = &it->second;
        }
        f.walk.pages.insert(f.walk.pages.end(), pages->begin(), pages->end());
        return 0;
      },
      &found);
  return found.walk.pages;
}

std::size_t releaseLoaderTables() {
  std::size_t released = 0;
  for (const auto& pages : loaderTablePages())
    if (madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin, MADV_DONTNEED) == 0)
      released += pages.end - pages.begin;
  return released;
}

}  // namespace platform
