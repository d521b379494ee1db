#pragma once
// Answers another device of the account asking to see this device's transfer code
// (`e2e:link:show`): when this device holds the account's published key and the user agrees,
// a dialog shows a fresh PIN and code, renewed every 60 s until it closes. A request alone never
// puts a live PIN on screen.
#include <gtkmm/box.h>

#include <functional>
#include <memory>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class E2eLinkShowCodeListener : public Gtk::Box {
 public:
  struct Ports {
    std::function<platform::Task<void>()> refreshStatus;
    std::function<platform::Task<bool>()> agree;
    std::function<platform::Task<e2ecrypto::Bytes>()> exportSeed;
  };

  E2eLinkShowCodeListener();
  E2eLinkShowCodeListener(platform::state::ProviderContainer& container, Ports ports);
  ~E2eLinkShowCodeListener() override;
  int dialogsShown() const { return dialogsShown_; }
  int reactions() const { return reactions_; }

 private:
  platform::Task<void> maybeShow();
  platform::Task<void> showDialog();

  platform::state::ProviderContainer& container_;
  Ports ports_;
  platform::state::WatchScope scope_;
  int dialogsShown_ = 0;
  int reactions_ = 0;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
