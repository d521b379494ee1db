#pragma once
// The reactive provider container; see platform/state/README.md.
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/state/watch_scope.h"
