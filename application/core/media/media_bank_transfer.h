#pragma once
// Moving items between the media bank and the personal vault without losing one: each item is
// copied into the other realm, the copy is confirmed by a fresh read of the destination (never by
// the local list the upload itself just updated), and only then is the source deleted. A failure
// at any step keeps the source; the result counts what moved and what was kept.
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/models/media/media_bank_item.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class ApiClient;

struct MediaBankTransferResult {
  int moved = 0;
  int kept = 0;  // handed in minus moved
  bool operator==(const MediaBankTransferResult&) const = default;
};

// Awaits `verify`; only when it yields true does it await `removal`, and then gives true.
// Exceptions of either pass to the caller.
platform::Task<bool> runVerifiedMediaMove(std::function<platform::Task<bool>()> verify,
                                          std::function<platform::Task<void>()> removal);

// The steps of one item's move: the copy (the copy's id in the destination, none when it did not
// arrive), the fresh confirmation of that id, the source's removal.
template <class Item>
struct MediaMoveSteps {
  std::function<platform::Task<std::optional<std::string>>(const Item&)> copy;
  std::function<platform::Task<bool>(const std::string& copyId)> confirm;
  std::function<platform::Task<void>(const Item&)> removeSource;
};

// One item: true when it moved; never throws (a failed step keeps the source).
template <class Item>
platform::Task<bool> moveOneMediaItem(const Item& item, const MediaMoveSteps<Item>& steps) {
  try {
    std::optional<std::string> copyId = co_await steps.copy(item);
    if (!copyId) co_return false;
    // Built before the await, holding copies: nothing here refers into a temporary.
    std::function<platform::Task<bool>()> verify = [confirm = steps.confirm, id = *copyId] { return confirm(id); };
    std::function<platform::Task<void>()> removal = [remove = steps.removeSource, item] { return remove(item); };
    const bool moved = co_await runVerifiedMediaMove(std::move(verify), std::move(removal));
    co_return moved;
  } catch (const std::exception&) {
    co_return false;
  }
}

// The items one after another, each to its end before the next starts.
template <class Item>
platform::Task<MediaBankTransferResult> moveMediaItems(std::vector<Item> items, MediaMoveSteps<Item> steps) {
  MediaBankTransferResult r;
  for (const auto& item : items)
    if (co_await moveOneMediaItem(item, steps)) ++r.moved;
  r.kept = static_cast<int>(items.size()) - r.moved;
  co_return r;
}

// Whether the server's media bank lists `id` now: a fresh read, paged back to the copy's time.
platform::Task<bool> mediaBankListsItemOnServer(std::shared_ptr<ApiClient> api, std::string id);

// The extension of a staged copy: the name's (else the path's) own when it is a dot and 1 to 8
// lower-case letters or digits after lower-casing, else ".mp4" for a video and ".jpg" otherwise.
std::string mediaTransferStageExtension(const std::optional<std::string>& name, const std::string& path,
                                        const std::string& type);

// The vault's side of a move from the shelf, installed by the vault when it registers: the copy
// of one bank item into the vault (the new vault item's id, none when it did not arrive) and the
// confirmation of that id by a fresh sync with the server. Without it nothing moves to the vault.
struct VaultTransferPort {
  std::function<platform::Task<std::optional<std::string>>(const MediaBankItem&)> copyIntoVault;
  std::function<platform::Task<bool>(const std::string&)> confirmInVault;
};
void setVaultTransferPort(std::optional<VaultTransferPort> port);
const std::optional<VaultTransferPort>& vaultTransferPort();

// Moves bank items into the vault: "Vault locked" (a state error) unless the vault is unlocked;
// the vault stays unlocked while it runs; a source leaves the bank only once its copy is confirmed.
platform::Task<MediaBankTransferResult> moveShelfToVault(platform::state::ProviderContainer& container,
                                                         std::vector<MediaBankItem> items);

// A move into the vault that the user agreed to while the vault was locked: it runs at the next
// unlock of that same visit to the vault, and is dropped when the user leaves the vault first.
class PendingVaultMove {
 public:
  void agree(std::set<std::string> ids) { ids_ = std::move(ids); }
  void leftVault() { ids_.clear(); }
  // A change of the vault's lock state: the ids to move now (taken), or none.
  std::optional<std::set<std::string>> onLockChange(bool wasUnlocked, bool isUnlocked);
  bool pending() const { return !ids_.empty(); }

 private:
  std::set<std::string> ids_;
};

}  // namespace vantrel
