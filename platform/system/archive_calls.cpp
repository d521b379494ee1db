/*
 * Names the library file that the lazy libarchive calls open.
 */
#include "platform/system/archive_calls.h"

namespace platform {

const char* archiveSoname() { return VANTREL_ARCHIVE_SONAME; }

}  // namespace platform
