#include "application/core/media/media_bank_transfer.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/app_errors.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/models/common/record_list.h"
#include "application/core/transport/api_client.h"

namespace vantrel {

platform::Task<bool> runVerifiedMediaMove(std::function<platform::Task<bool>()> verify,
                                          std::function<platform::Task<void>()> removal) {
  auto check = verify();
  const bool confirmed = co_await std::move(check);
  if (!confirmed) co_return false;
  auto remove = removal();
  co_await std::move(remove);
  co_return true;
}

platform::Task<bool> mediaBankListsItemOnServer(std::shared_ptr<ApiClient> api, std::string id) {
  std::optional<MediaBankItem> before;
  // A fresh copy is among the newest; a few pages cover items that arrived meanwhile.
  for (int page = 0; page < 5; ++page) {
    std::vector<std::pair<std::string, std::string>> query = {{"limit", "200"}};
    if (before) {
      query.emplace_back("before", formatIsoTime(before->createdAt));
      query.emplace_back("beforeId", before->id);
    }
    auto res = co_await apiGet(*api, "/api/media-bank", std::move(query));
    if (!res.data.is_object() || !res.data.contains("items") || !res.data["items"].is_array()) co_return false;
    // An item that does not read is skipped and logged: it is not the copy, and the others are read.
    auto items = readRecordList<MediaBankItem>(res.data["items"], "media bank items");
    if (items.empty()) co_return false;
    for (auto& item : items) {
      if (item.id == id) co_return true;
      before = std::move(item);
    }
  }
  co_return false;
}

std::string mediaTransferStageExtension(const std::optional<std::string>& name, const std::string& path,
                                        const std::string& type) {
  const std::string source = name && !name->empty() ? *name : path;
  const auto slash = source.find_last_of('/');
  const std::string base = slash == std::string::npos ? source : source.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    std::string ext = base.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::regex kShape("^\\.[a-z0-9]{1,8}$");
    if (std::regex_match(ext, kShape)) return ext;
  }
  return type == "video" ? ".mp4" : ".jpg";
}

namespace {
std::optional<VaultTransferPort>& portSlot() {
  static std::optional<VaultTransferPort> port;
  return port;
}
}  // namespace

void setVaultTransferPort(std::optional<VaultTransferPort> port) { portSlot() = std::move(port); }
const std::optional<VaultTransferPort>& vaultTransferPort() { return portSlot(); }

platform::Task<MediaBankTransferResult> moveShelfToVault(platform::state::ProviderContainer& container,
                                                         std::vector<MediaBankItem> items) {
  auto& session = platform::state::notifierOf(container, personalVaultSessionProvider);
  if (!container.read(personalVaultSessionProvider).unlocked()) throw StateError("Vault locked");
  const auto port = vaultTransferPort();
  if (!port) throw StateError("Vault locked");
  MediaMoveSteps<MediaBankItem> steps;
  steps.copy = port->copyIntoVault;
  steps.confirm = port->confirmInVault;
  steps.removeSource = [&container](const MediaBankItem& item) {
    return platform::state::notifierOf(container, mediaBankProvider).deleteItem(item.id);
  };
  session.beginLockHold();
  MediaBankTransferResult r;
  try {
    r = co_await moveMediaItems(std::move(items), std::move(steps));
  } catch (...) {
    session.endLockHold();
    throw;
  }
  session.endLockHold();
  co_return r;
}

std::optional<std::set<std::string>> PendingVaultMove::onLockChange(bool wasUnlocked, bool isUnlocked) {
  if (wasUnlocked || !isUnlocked || ids_.empty()) return std::nullopt;
  auto ids = std::move(ids_);
  ids_.clear();
  return ids;
}

}  // namespace vantrel
