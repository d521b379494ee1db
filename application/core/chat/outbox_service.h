#pragma once
// Replays the outbox (messages not delivered yet, kept in the local database across restarts)
// through the chat controllers of their conversations whenever sending becomes possible.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class OutboxService : public std::enable_shared_from_this<OutboxService> {
 public:
  explicit OutboxService(platform::state::ProviderContainer& container) : container_(container) {}
  // Replays every row, oldest first; returns at once while a flush runs or sending is impossible.
  platform::Task<void> flush();
  bool flushing() const { return flushing_; }
  // A flush still running when its container goes away stops at its next await: the container
  // and the controllers it reaches are gone by then.
  void dispose() { life_.reset(); }
  std::weak_ptr<void> lifetime() const { return life_ ? life_->token() : std::weak_ptr<void>{}; }

 private:
  static platform::Task<void> run(std::shared_ptr<OutboxService> self);
  platform::state::ProviderContainer& container_;
  bool flushing_ = false;
  std::optional<platform::Lifetime> life_{std::in_place};
};

// Created on first read; from then on it flushes when the socket connects and when sending
// becomes possible again.
extern const platform::state::Provider<std::shared_ptr<OutboxService>> outboxServiceProvider;

// Raised whenever rows are added or removed; the count family depends on it.
class OutboxRevisionNotifier : public platform::state::Notifier<int> {
 public:
  int build() override { return 0; }
  void bump() { setState(state() + 1); }
};
extern const platform::state::NotifierProvider<OutboxRevisionNotifier> outboxRevisionProvider;
// The number of outbox rows of a conversation ("" for all).
extern const platform::state::FutureProviderFamily<std::int64_t, std::string> outboxCountProvider;

}  // namespace vantrel
