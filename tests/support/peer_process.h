#pragma once
// This test program started again as another client: the child runs one test of its own (the
// peer's part, picked by a gtest filter) with the given environment, while the parent's main
// loop keeps running (its pumps see the peer's pushes arrive). The parent waits with its own
// pump until done().
#include <string>
#include <utility>
#include <vector>

typedef struct _GSubprocess GSubprocess;

namespace testsupport {

class PeerProcess {
 public:
  PeerProcess(const std::string& gtestFilter, const std::vector<std::pair<std::string, std::string>>& env);
  ~PeerProcess();  // a child still running is ended
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool started() const { return child_ != nullptr; }
  const std::string& error() const { return error_; }
  bool done() const { return *done_; }
  // Ends the child at once (SIGKILL), as a crash or the system would; done() follows once it is
  // gone.
  void kill();
  // The child's exit status once done, -1 when it did not exit by itself.
  int exitStatus() const;

 private:
  GSubprocess* child_ = nullptr;
  bool* done_;
  std::string error_;
};

}  // namespace testsupport
