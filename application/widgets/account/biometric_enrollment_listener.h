#pragma once
// Asks, after a password sign-in, whether to remember the credentials for biometric sign-in.
// On a device without biometric support every offer is cleared unasked.
#include <gtkmm/box.h>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class BiometricEnrollmentListener : public Gtk::Box {
 public:
  BiometricEnrollmentListener();
  ~BiometricEnrollmentListener() override;

 private:
  platform::Task<void> maybeShowOffer();

  platform::state::WatchScope scope_;
  bool dialogShowing_ = false;
  platform::Lifetime life_;  // last: it ends before any other member goes
};

}  // namespace vantrel
