#pragma once
// One server change of an admin page under its busy mark: the page's row or control shows it is
// busy while the change runs and takes input again once it ends, whatever the outcome.
#include <glib.h>

#include <functional>

#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// `mark(true)` before `change` runs and `mark(false)` after it ends (each mark repaints what it
// must); true when the change succeeded, its value is dropped. A page gone meanwhile (`page`
// expired) never sees the end: nothing is marked and the caller does not go on.
template <class T>
platform::Task<bool> runAdminChange(const platform::Lifetime& page, std::function<void(bool busy)> mark,
                                    platform::Task<T> change) {
  mark(true);
  bool ok = true;
  try {
    co_await platform::guarded(page, std::move(change));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("admin change failed: %s", e.what());
    ok = false;
  }
  mark(false);
  co_return ok;
}

}  // namespace vantrel
