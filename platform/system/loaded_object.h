#pragma once

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>

#include <cstdint>

namespace platform {

// What the page releases ask of a loaded object before touching its pages.

// The vDSO is the kernel's own mapping, not a file's.
inline bool isVdso(const dl_phdr_info& info) {
  const std::uintptr_t vdso = getauxval(AT_SYSINFO_EHDR);
  for (int i = 0; vdso && i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info.dlpi_phdr[i];
    const std::uintptr_t begin = info.dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && vdso >= begin && vdso < begin + ph.p_memsz) return true;
  }
  return false;
}

// Whether the object's code was written to at load: its pages are private copies throughout.
inline bool hasTextRelocations(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info.dlpi_phdr[i];
    if (ph.p_type != PT_DYNAMIC) continue;
    for (const auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
  }
  return false;
}

}  // namespace platform
