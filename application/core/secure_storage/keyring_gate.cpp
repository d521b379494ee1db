#include "application/core/secure_storage/keyring_gate.h"

#include <utility>

namespace vantrel {

void KeyringGate::run(Call call) {
  if (answered_) {
    call.start();
    return;
  }
  if (firstBusy_) {
    waiting_.push_back(std::move(call));
    return;
  }
  firstBusy_ = true;
  call.start();
}

void KeyringGate::answered() {
  answered_ = true;
  firstBusy_ = false;
  auto calls = std::move(waiting_);
  waiting_.clear();
  for (auto& c : calls) c.start();
}

void KeyringGate::ended(std::exception_ptr failure, bool lockedOrAbsent) {
  if (!failure) {
    answered();
    return;
  }
  if (lockedOrAbsent) answered_ = false;
  if (!firstBusy_) return;  // a call of a run the keyring had answered
  firstBusy_ = false;
  if (lockedOrAbsent) {
    auto calls = std::move(waiting_);
    waiting_.clear();
    for (auto& c : calls) c.refuse(failure);
    return;
  }
  // Another failure says nothing about the keyring as a whole: the next call goes first.
  if (waiting_.empty()) return;
  Call next = std::move(waiting_.front());
  waiting_.pop_front();
  firstBusy_ = true;
  next.start();
}

}  // namespace vantrel
