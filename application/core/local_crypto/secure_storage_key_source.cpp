/*
 * Adapts the secure credential store to the key source interface, forwarding reads and writes and
 * folding the store's three signs of unreliable persistence into one answer.
 */
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/local_crypto/sealing_key_source.h"

namespace vantrel {

namespace {

class SecureStorageKeySource : public SealingKeySource {
 public:
  explicit SecureStorageKeySource(AppSecureStorage& storage) : storage_(storage) {}
  platform::Task<std::optional<std::string>> read(const std::string& key) override { return storage_.read(key); }
  platform::Task<void> write(const std::string& key, const std::string& value) override {
    return storage_.write(key, value);
  }
  bool isMemoryOnly(const std::string& key) const override {
    // One sign covers the whole store, the other two this key alone; any of them suffices.
    return storage_.isMemoryOnly() || storage_.unpersistedKeys().count(key) > 0 || storage_.lastReadFailed(key);
  }

 private:
  // Held by reference, so the storage must outlive this source.
  AppSecureStorage& storage_;
};

}  // namespace

std::shared_ptr<SealingKeySource> makeSecureStorageKeySource(AppSecureStorage* storage) {
  return std::make_shared<SecureStorageKeySource>(storage ? *storage : appSecureStorage());
}

}  // namespace vantrel
