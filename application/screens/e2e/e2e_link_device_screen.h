#pragma once
// The one screen that moves the account's encryption identity between devices. "Show code" shows
// a fresh PIN and the sealed seed as a visual code, renewed every 60 s, and can send the code's
// picture to the account's link vault; "Link device" loads a code from the link vault or from a
// picture, asks for the PIN and, once the user agrees to join, makes the seed this device's
// identity and syncs the journal at once.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "application/core/shell/app_page.h"
#include "application/e2e/portability/link_vault_service.h"
#include "application/screens/e2e/transfer_code_cycle.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class VantrelVisualCode;

// Reads a visual code from picture bytes on a worker: the 77-byte blob or none.
platform::Task<std::optional<e2ecrypto::Bytes>> decodeTransferCodeInWorker(e2ecrypto::Bytes picture);

enum class TransferImportOutcome { imported, identityChangedNotPublished, failed };

class E2eLinkDeviceScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "E2eLinkDeviceScreen";

  // What the screen asks the user and the platform; tests put their own in.
  struct Ports {
    std::function<platform::Task<std::optional<std::string>>()> askPin;
    std::function<platform::Task<bool>()> confirmJoin;
    std::function<platform::Task<std::optional<std::string>>()> pickImage;
    std::function<platform::Task<e2ecrypto::Bytes>()> exportSeed;
  };

  explicit E2eLinkDeviceScreen(const AppPage& page);
  E2eLinkDeviceScreen(platform::state::ProviderContainer& container, bool showRequestSent, Ports ports = {});
  ~E2eLinkDeviceScreen() override;

  // Tests.
  bool showMode() const { return showMode_; }
  void setShowMode(bool show);
  const TransferCodeCycle& code() const { return cycle_; }
  Gtk::Button& regenerateButton() { return regenerate_; }
  Gtk::Button& sendButton() { return send_; }
  Gtk::Button& vaultButton() { return loadVault_; }
  Gtk::Button& imageButton() { return loadImage_; }
  const Gtk::Label& expiryLabel() const { return expiry_; }
  std::string pinShown() const;
  bool codeShown() const;
  const std::optional<E2eLinkVaultStatus>& vaultStatus() const { return vaultStatus_; }
  bool sending() const { return sending_; }
  int importsDone() const { return imports_; }
  std::weak_ptr<void> lifetime() const { return life_.token(); }

 private:
  void build();
  Gtk::Widget* buildShow();
  Gtk::Widget* buildScan();
  void redrawShow();
  void redrawScan();
  void enterScan();
  void leaveScan();

  platform::Task<void> sendToVault();
  platform::Task<void> refreshVaultStatus();
  platform::Task<void> loadFromVault();
  platform::Task<void> loadFromImage();
  // `fromVault`: the blob is the link vault's picture, emptied from the slot once opened.
  platform::Task<bool> onScannedBlob(e2ecrypto::Bytes blob, bool fromVault);
  platform::Task<TransferImportOutcome> importSeed(e2ecrypto::Bytes seed);
  void defaultPorts();
  void dropSentPicture();
  void startFirstCode();

  platform::state::ProviderContainer& container_;
  Ports ports_;
  bool hungarian_ = false;
  bool showMode_ = false;
  bool codeStarted_ = false;  // the first code was asked for
  bool sending_ = false;
  bool sentSinceRenewal_ = false;
  bool loadingImage_ = false;
  bool loadingVault_ = false;
  int imports_ = 0;
  std::optional<E2eLinkVaultStatus> vaultStatus_;
  TransferCodeCycle cycle_;

  Gtk::ToggleButton showChoice_;
  Gtk::ToggleButton linkChoice_;
  Gtk::Stack sides_;
  VantrelVisualCode* visual_ = nullptr;
  Gtk::Spinner codeBusy_;
  Gtk::Box pinRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::array<Gtk::Label, 6> pinDigits_;
  Gtk::Label expiry_;
  Gtk::Button regenerate_;
  Gtk::Button send_;
  Gtk::Button loadVault_;
  Gtk::Button loadImage_;
  platform::Subscription vaultChanges_;
  sigc::connection firstMap_;
  // Ends with the scan side: a load in flight then finishes without touching it.
  std::shared_ptr<int> scanLife_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
