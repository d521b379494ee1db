#pragma once
// EPUB books among chat files: the media module's rules (core/media/media_file_types.h), under
// the names the chat previews use.
#include "application/core/media/media_file_types.h"
