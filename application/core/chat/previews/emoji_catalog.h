#pragma once
// The previews read the animated-emoji catalogue of core/chat/emoji.
#include "application/core/chat/emoji/emoji_catalog.h"
