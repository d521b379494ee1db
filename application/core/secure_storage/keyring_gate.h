#pragma once
// The order of keyring calls until the keyring has answered once. The first call goes alone: a
// locked keyring then shows its unlock prompt once, and the calls behind it are refused with the
// same failure instead of each asking again. Once a call succeeds, the waiting calls start
// together, and later calls start at once. One thread only (the keyring's).
#include <deque>
#include <exception>
#include <functional>

namespace vantrel {

class KeyringGate {
 public:
  struct Call {
    std::function<void()> start;
    std::function<void(std::exception_ptr)> refuse;
  };
  // Starts the call now or keeps it until the first call has ended.
  void run(Call call);
  // Every started call reports its end here: null when it succeeded. A locked or absent keyring
  // (`lockedOrAbsent`) closes the gate again, so a later call goes alone once more.
  void ended(std::exception_ptr failure, bool lockedOrAbsent);
  // The keyring answered outside the gate (an earlier lookup of this run): as a first call that
  // succeeded.
  void answered();
  bool open() const { return answered_; }

 private:
  bool answered_ = false;
  bool firstBusy_ = false;
  std::deque<Call> waiting_;
};

}  // namespace vantrel
