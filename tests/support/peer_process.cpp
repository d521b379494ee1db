#include "support/peer_process.h"

#include <gio/gio.h>

#include <filesystem>

namespace testsupport {

PeerProcess::PeerProcess(const std::string& gtestFilter, const std::vector<std::pair<std::string, std::string>>& env)
    : done_(new bool(false)) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  for (const auto& [name, value] : env) g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
  // A sharded run's settings would make the peer run its share of its one test: usually none.
  for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
    g_subprocess_launcher_unsetenv(launcher, shard);
  const std::string filter = "--gtest_filter=" + gtestFilter;
  GError* error = nullptr;
  child_ = g_subprocess_launcher_spawn(launcher, &error, exe.c_str(), filter.c_str(), nullptr);
  g_object_unref(launcher);
  if (!child_) {
    error_ = error ? error->message : "spawn failed";
    if (error) g_error_free(error);
    *done_ = true;
    return;
  }
  // The flag outlives this object when the child is ended by the destructor: the callback
  // still runs once and owns it then.
  g_subprocess_wait_async(
      child_, nullptr,
      [](GObject*, GAsyncResult*, gpointer d) {
        bool* flag = static_cast<bool*>(d);
        if (*flag) delete flag;  // the owner is gone
        else *flag = true;
      },
      done_);
}

PeerProcess::~PeerProcess() {
  if (!child_) {
    delete done_;
    return;
  }
  if (*done_) {
    delete done_;
  } else {
    g_subprocess_force_exit(child_);
    *done_ = true;  // the wait's callback frees it
  }
  g_object_unref(child_);
}

void PeerProcess::kill() {
  if (child_ && !*done_) g_subprocess_force_exit(child_);
}

int PeerProcess::exitStatus() const {
  if (!child_ || !*done_) return -1;
  return g_subprocess_get_if_exited(child_) ? g_subprocess_get_exit_status(child_) : -1;
}

}  // namespace testsupport
