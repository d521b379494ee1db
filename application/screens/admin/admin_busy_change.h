#pragma once
// One server change of an admin page under its busy mark: the page's row or control shows it is
// busy while the change runs and takes input again once it ends, whatever the outcome.
#include <glib.h>

#include <exception>
#include <functional>

#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// `mark(true)` before `change` runs and `mark(false)` after it ends (each mark repaints what it
// must); its failure, none when it succeeded (its value is dropped). A page gone meanwhile
// (`page` expired) never sees the end: nothing is marked and the caller does not go on.
template <class T>
platform::Task<std::exception_ptr> runAdminChange(const platform::Lifetime& page, std::function<void(bool busy)> mark,
                                                  platform::Task<T> change) {
  mark(true);
  std::exception_ptr failure;
  try {
    co_await platform::guarded(page, std::move(change));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("admin change failed: %s", e.what());
    failure = std::current_exception();
  }
  mark(false);
  co_return failure;
}

}  // namespace vantrel
