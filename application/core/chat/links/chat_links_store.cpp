/*
 * Gathers the web links of one conversation in stages and publishes the list as it grows, so a
 * screen fills while slower sources are still being read. build() starts from the chat's messages
 * in memory, then merges in the saved snapshot, the stored messages and the server's latest page,
 * passing the running list from one step to the next. The listeners it registers merge in later
 * messages and drop the links of newly hidden ones.
 */
#include "application/core/chat/links/chat_links_store.h"

#include <glib.h>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/data/state_io.h"
#include "application/core/local_db/local_db.h"
#include "platform/async/guarded.h"
#include "platform/async/delay.h"
#include "platform/http/request.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

void logLinks(const std::string& line) { g_debug("VantrelChatLinks %s", line.c_str()); }

// A cheap test that spares link extraction for messages that can't yield a link: the substring
// also matches https, and a message without text still counts when it has link previews.
bool linkCandidate(const Message& m) {
  return (m.text && m.text->find("http") != std::string::npos) || !m.linkPreviews.empty();
}

void cut(std::vector<ChatSharedLink>& links) {
  if (links.size() > kChatLinksKept) links.resize(kChatLinksKept);
}

}  // namespace

std::string chatLinksCacheKey(const std::string& conversationId) { return "chat_links_" + conversationId; }

std::vector<ChatSharedLink> ChatSharedLinksNotifier::current() const {
  const auto& s = state();
  return s.hasValue() ? s.value() : std::vector<ChatSharedLink>{};
}

void ChatSharedLinksNotifier::publish(std::vector<ChatSharedLink> links) { setData(std::move(links)); }

Task<std::vector<ChatSharedLink>> ChatSharedLinksNotifier::build() {
  // A notification without a previous state is merged whole; later ones only when the chat lists
  // message changes, so other state updates cost no scan.
  ref().listen(chatProvider(conversationId_), [this](const ChatState* prev, const ChatState& next) {
    if (!prev || !next.changes.empty()) mergeFromMessages(next.messages);
  });
  ref().listen(hiddenMessagesProvider(conversationId_),
               [this](const std::set<std::string>*, const std::set<std::string>& hidden) { applyHidden(hidden); });
  loadRunning_ = true;
  // Also when the store goes away mid-load (the frame is then dropped): only a live store is told.
  struct Done {
    ChatSharedLinksNotifier* self;
    std::weak_ptr<void> life;
    // Runs on return and on an exception alike, so the flag can't stay set after a failed load.
    // The weak pointer is tested first because self is a bare pointer.
    ~Done() {
      if (!life.expired()) self->loadRunning_ = false;
    }
  } done{this, lifetime()};

  const std::set<std::string> hidden = ref().read(hiddenMessagesProvider(conversationId_));
  std::vector<ChatSharedLink> running =
      extractChatSharedLinks(ref().read(chatProvider(conversationId_)).messages.toVector(), hidden);
  if (!running.empty()) publish(running);

  auto disk = co_await platform::guarded(*this, loadDiskCache());
  if (!disk.empty()) {
    // The links already found go first, so on equal times they win over the stored ones.
    running = mergeChatSharedLinks(running, disk);
    publish(running);
  }
  running = co_await platform::guarded(*this, scanLocalDb(hidden, running));
  publish(running);
  running = co_await platform::guarded(*this, refreshRecentApi(hidden, running));
  publish(running);
  co_await platform::guarded(*this, saveDiskCache(running));
  logLinks(conversationId_ + " ready count=" + std::to_string(running.size()));
  co_return running;
}

Task<std::vector<ChatSharedLink>> ChatSharedLinksNotifier::loadDiskCache() {
  auto load = loadSnapshotFrom(localDbOf(ref()), chatLinksCacheKey(conversationId_));
  auto stored = co_await std::move(load);
  std::vector<ChatSharedLink> out;
  if (!stored || stored->empty()) co_return out;
  try {
    for (const auto& j : *stored) out.push_back(ChatSharedLink::fromJson(j));
  } catch (const std::exception& e) {
    logLinks(std::string(" disk decode failed: ") + e.what());
    // One bad entry voids the snapshot: entries decoded before it are dropped too, and the load
    // goes on with the other sources.
    out.clear();
  }
  co_return out;
}

// The parameters are taken by value because the coroutine suspends between pages and must own
// them. A page asks for 200 rows and at most 15 pages are read, so the scan covers up to 3000 rows
// and ends earlier once 500 links are held.
Task<std::vector<ChatSharedLink>> ChatSharedLinksNotifier::scanLocalDb(std::set<std::string> hidden,
                                                                       std::vector<ChatSharedLink> running) {
  auto db = localDbOf(ref());
  if (!db) co_return running;
  std::set<std::string> seen;
  std::optional<std::int64_t> cursor;
  for (int page = 0; page < kScanPages && running.size() < kChatLinksKept; ++page) {
    auto load = db->loadMessages(conversationId_, kScanPageRows, cursor);
    auto rows = co_await platform::guarded(*this, std::move(load));
    if (rows.empty()) break;
    std::vector<Message> candidates;
    std::optional<Timestamp> last;
    bool anyRead = false;
    for (const auto& row : rows) {
      Message m;
      try {
        m = Message::fromJson(row);
      } catch (const std::exception&) {
        continue;
      }
      anyRead = true;
      // Taken before the duplicate and deleted checks, so a page of nothing but deleted messages
      // still moves the cursor on.
      last = m.createdAt;
      if (!seen.insert(m.id).second || m.deleted) continue;
      if (linkCandidate(m)) candidates.push_back(std::move(m));
    }
    if (!candidates.empty()) {
      auto merged = mergeChatSharedLinks(running, extractChatSharedLinks(candidates, hidden));
      if (!sameLinkList(merged, running)) {
        cut(merged);
        running = std::move(merged);
        publish(running);
      }
    }
    // A page short of 200 rows is the last one. A full page without a readable row gives no time
    // to continue from, so it ends the scan as well.
    if (!anyRead || static_cast<int>(rows.size()) < kScanPageRows || !last) break;
    cursor = toEpochMs(*last);
    co_await platform::guarded(*this, platform::yieldToMain());
  }
  co_return running;
}

Task<std::vector<ChatSharedLink>> ChatSharedLinksNotifier::refreshRecentApi(std::set<std::string> hidden,
                                                                            std::vector<ChatSharedLink> running) {
  try {
    auto api = requireApi(ref());
    std::string path = "/api/conversations/" + platform::http::pathSegment(conversationId_) + "/messages";
    auto request = apiGet(*api, std::move(path), {{"limit", std::to_string(kRecentApiLimit)}});
    auto res = co_await platform::guarded(*this, std::move(request));
    json& list = requireList(res.data, "messages", "messages");
    std::vector<json> rows(list.begin(), list.end());
    if (auto db = localDbOf(ref())) {
      auto store = db->upsertMessages(rows);
      co_await platform::guarded(*this, std::move(store));
    }
    std::vector<Message> candidates;
    for (const auto& row : rows) {
      try {
        Message m = Message::fromJson(row);
        if (!m.deleted && linkCandidate(m)) candidates.push_back(std::move(m));
      } catch (const std::exception&) {
      }
    }
    if (candidates.empty()) co_return running;
    auto merged = mergeChatSharedLinks(running, extractChatSharedLinks(candidates, hidden));
    cut(merged);
    co_return merged;
  } catch (const platform::OwnerGone&) {
    // Passed on rather than treated as a failed request, so the load in build() ends with it
    // instead of going on with the links found so far.
    throw;
  } catch (const std::exception& e) {
    logLinks(std::string(" api refresh skipped: ") + e.what());
  }
  co_return running;
}

// The bound is applied here too, since mergeFromMessages hands over its list without cutting it.
Task<void> ChatSharedLinksNotifier::saveDiskCache(std::vector<ChatSharedLink> links) {
  std::vector<json> rows;
  for (std::size_t i = 0; i < links.size() && i < kChatLinksKept; ++i) rows.push_back(links[i].toJson());
  auto save = saveSnapshotTo(localDbOf(ref()), chatLinksCacheKey(conversationId_), std::move(rows));
  co_await std::move(save);
}

void ChatSharedLinksNotifier::mergeFromMessages(const MessageList& messages) {
  const auto hidden = ref().read(hiddenMessagesProvider(conversationId_));
  auto found = extractChatSharedLinks(messages.toVector(), hidden);
  if (found.empty()) return;
  auto present = current();
  auto merged = mergeChatSharedLinks(present, found);
  if (sameLinkList(merged, present)) return;
  // Published as a copy, because the save on the next line takes the list itself.
  publish(merged);
  tasks_.spawn(saveDiskCache(std::move(merged)));
}

void ChatSharedLinksNotifier::applyHidden(const std::set<std::string>& hidden) {
  if (!state().hasValue()) return;
  // A reference into the state, so the kept links are built apart and published only after the
  // last use of it.
  const auto& present = state().value();
  std::vector<ChatSharedLink> kept;
  for (const auto& l : present)
    if (!hidden.contains(l.messageId)) kept.push_back(l);
  if (kept.size() != present.size()) publish(std::move(kept));
}

const platform::state::AsyncNotifierProviderFamily<ChatSharedLinksNotifier, std::string> chatSharedLinksProvider(
    {.name = "chatSharedLinks", .scope = platform::state::Scope::session});

}  // namespace vantrel
