#pragma once

#include <cstddef>
#include <vector>

#include "platform/system/page_range.h"

namespace platform {

// Takes the loaded libraries' relocation and symbol tables out of the process's resident memory.
// The loader reads the relocation tables once, at load, and never again (lazy binding reads the
// PLT's own table, which stays); the symbol tables (symbols, their names and versions, the hash
// tables) are read again only by a later look-up: a library loaded, a dlsym, a lazy binding.
// Yet their pages stay mapped for the process's life: the application library's relocations
// alone are near 4 MB, gtkmm's symbol names 0.7 MB. Only tables in read-only segments that the
// loader never wrote are dropped, so a page read again after all comes back from its file as
// it was. Returns the size of the pages dropped. Safe on any thread.
std::size_t releaseLoaderTables();

// The pages a release drops.
std::vector<PageRange> loaderTablePages();

}  // namespace platform
