/*
 * Keeps the user's media bank as a paged list, loaded over HTTP and adjusted by socket pushes,
 * uploads and deletions. build and refresh load the first page, and loadMore appends older ones
 * using the last held item as cursor, so the order of the list matters: new items go to the front
 * and older pages to the end. Load errors become text inside the state instead of a failed
 * provider. Pushes that cannot be applied directly lead to a delayed refresh.
 */
#include "application/core/data/media_bank_notifier.h"

#include <glib.h>

#include "application/core/transport/api_client.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"
#include "application/core/upload/media_service.h"
#include "application/models/common/record_list.h"
#include "platform/async/guarded.h"
#include "platform/http/request.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

// Keeps the existing items in order and appends the incoming ones whose id is new: a, b with b, c
// gives a, b, c. Repeats within `incoming` are dropped too, because each id is recorded as it is
// added.
std::vector<MediaBankItem> mergeUniqueMediaBankItems(const std::vector<MediaBankItem>& existing,
                                                     const std::vector<MediaBankItem>& incoming) {
  std::vector<MediaBankItem> out = existing;
  std::set<std::string> seen;
  for (const auto& i : existing) seen.insert(i.id);
  for (const auto& i : incoming)
    if (seen.insert(i.id).second) out.push_back(i);
  return out;
}

// Returns a copy that callers may change freely before publishing it. It is an empty state when
// the notifier is unmounted or holds no value yet.
MediaBankViewState MediaBankNotifier::current() const {
  if (!mounted()) return {};
  const auto* v = state().valueOrNull();
  return v ? *v : MediaBankViewState{};
}

Task<MediaBankNotifier::Page> MediaBankNotifier::loadPage(std::optional<MediaBankItem> before) {
  auto api = requireApi(ref());
  std::vector<std::pair<std::string, std::string>> query = {{"limit", std::to_string(kPageSize)}};
  // The oldest held item is the cursor: its time, and its id to break ties of that time.
  if (before) {
    query.emplace_back("before", formatIsoTime(before->createdAt));
    query.emplace_back("beforeId", before->id);
  }
  auto res = co_await apiGet(*api, "/api/media-bank", std::move(query));
  Page page;
  if (res.data.is_object() && res.data.contains("items") && res.data["items"].is_array()) {
    const json& items = res.data["items"];
    // Counts what the server sent, before unreadable items are skipped. Judging by page.items
    // instead would make a full page with one bad item look like the last page.
    page.listed = items.size();
    // An item that does not read is skipped and logged; the rest of the shelf shows.
    page.items = readRecordList<MediaBankItem>(items, "media bank items");
  }
  co_return page;
}

Task<MediaBankViewState> MediaBankNotifier::load() {
  MediaBankViewState v;
  auto page = co_await loadPage(std::nullopt);
  v.items = std::move(page.items);
  // A full page suggests that older items exist; a shorter one is the end.
  v.hasMore = static_cast<int>(page.listed) >= kPageSize;
  co_return v;
}

Task<MediaBankViewState> MediaBankNotifier::build() {
  subscriptions_.clear();
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kMediaBankChanged).listen([this](const json& p) { onChanged(p); });
    subscriptions_ += socket->connectedChanges().listen([this](const bool& connected) {
      if (connected) refresh().detach();
    });
  }
  // The timer's callback uses `this`, so it has to stop together with the subscriptions.
  ref().onDispose([this] {
    subscriptions_.clear();
    refreshTimer_.cancel();
  });
  try {
    co_return co_await load();
  } catch (const std::exception& e) {
    // A failed first load still yields a value, with no items and the error text, so later pushes
    // and refreshes have a state to build on.
    MediaBankViewState v;
    v.error = apiErrorMessage(e);
    co_return v;
  }
}

// On success the first page replaces the whole state, including older pages loaded before. On
// failure the held items stay and only the error is added; `next` being empty tells the two apart.
Task<void> MediaBankNotifier::refresh() {
  std::optional<MediaBankViewState> next;
  std::string error;
  try {
    next = co_await platform::guarded(*this, load());
  } catch (const std::exception& e) {
    error = apiErrorMessage(e);
  }
  if (!mounted()) co_return;
  if (!next) {
    next = current();
    next->error = error;
    next->loadingMore = false;
  }
  setData(std::move(*next));
}

Task<void> MediaBankNotifier::loadMore() {
  // busy_ is set before the wait below, so a second call made while a page is loading returns
  // here.
  if (busy_ || !mounted()) co_return;
  const auto* v = state().valueOrNull();
  if (!v || !v->hasMore || v->items.empty()) co_return;
  busy_ = true;
  MediaBankViewState start = *v;
  MediaBankViewState loading = start;
  loading.loadingMore = true;
  setData(loading);
  MediaBankViewState next = start;
  try {
    auto page = co_await platform::guarded(*this, loadPage(start.items.back()));
    auto merged = mergeUniqueMediaBankItems(start.items, page.items);
    // Paging also stops when a full page brings nothing new: the last item, and so the cursor,
    // would be the same and the next call would ask for the same page. With 40 items held and only
    // repeats received, 40 > 40 is false.
    next.hasMore = static_cast<int>(page.listed) >= kPageSize && merged.size() > start.items.size();
    next.items = std::move(merged);
  } catch (const std::exception& e) {
    next.error = apiErrorMessage(e);
  }
  next.loadingMore = false;
  busy_ = false;
  if (mounted()) setData(std::move(next));
}

// Applies a push directly when it names its item or clears the shelf. An unknown action, a missing
// field or an added item that does not parse falls through to the delayed refresh at the end.
void MediaBankNotifier::onChanged(const json& p) {
  const std::string action =
      p.is_object() && p.contains("action") && p["action"].is_string() ? p["action"].get<std::string>() : "";
  if (action == "added" && p.contains("item") && p["item"].is_object()) {
    try {
      mergeAdded(MediaBankItem::fromJson(p["item"]));
      return;
    } catch (const std::exception&) {
    }
  } else if (action == "deleted" && p.contains("id") && p["id"].is_string() && !p["id"].get<std::string>().empty()) {
    removeLocal({p["id"].get<std::string>()});
    return;
  } else if (action == "cleared") {
    setData({});
    return;
  }
  scheduleRefresh();
}

void MediaBankNotifier::scheduleRefresh() {
  // Each call restarts the wait, so a burst of pushes leads to one refresh, kRefreshDebounce after
  // the last of them.
  refreshTimer_.cancel();
  refreshTimer_ = platform::Timer::once(kRefreshDebounce, [this] { refresh().detach(); });
}

void MediaBankNotifier::mergeAdded(MediaBankItem item) {
  auto v = current();
  for (const auto& i : v.items)
    if (i.id == item.id) return;
  v.items.insert(v.items.begin(), std::move(item));
  setData(std::move(v));
}

void MediaBankNotifier::removeLocal(const std::set<std::string>& ids) {
  auto v = current();
  RecordVector<MediaBankItem> kept;
  // Moving the items out is fine because `v` is a copy, not the published state.
  for (auto& i : v.items)
    if (!ids.count(i.id)) kept.push_back(std::move(i));
  v.items = std::move(kept);
  setData(std::move(v));
}

Task<void> MediaBankNotifier::deleteItem(std::string id) {
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiDelete(*api, "/api/media-bank/" + platform::http::pathSegment(id)));
  removeLocal({id});
}

Task<void> MediaBankNotifier::deleteMany(std::set<std::string> ids) {
  // With nothing to delete, no request is made and the state is not set again.
  if (ids.empty()) co_return;
  auto api = requireApi(ref());
  std::vector<Task<platform::http::Response>> calls;
  for (const auto& id : ids) calls.push_back(apiDelete(*api, "/api/media-bank/" + platform::http::pathSegment(id)));
  // The requests are awaited as a group and the items then leave the list in one state change, not
  // one per id.
  co_await platform::guarded(*this, platform::whenAll(std::move(calls)));
  removeLocal(ids);
}

Task<void> MediaBankNotifier::deleteAll() {
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiDelete(*api, "/api/media-bank"));
  setData({});
}

Task<MediaBankItem> MediaBankNotifier::uploadFile(std::string path, platform::CancellationToken cancel,
                                                  std::optional<std::string> clientUploadId,
                                                  std::optional<std::string> fileName, UploadProgressFn onProgress,
                                                  std::optional<std::string> uploadKind, bool updateList) {
  // The service is a local of this coroutine, so it lives until the upload it started has ended.
  MediaService service(requireApi(ref()));
  auto upload = service.uploadToBank(std::move(path), std::move(cancel), std::move(clientUploadId), std::move(fileName),
                                     std::move(onProgress), std::move(uploadKind));
  MediaBankItem item = co_await platform::guarded(*this, std::move(upload));
  // With updateList false the caller gets the item and the shown list is left as it is.
  if (updateList) mergeAdded(item);
  co_return item;
}

// The short form for callers without progress or cancelling: it passes a fresh token, no upload
// id, no progress callback and no kind to the full form above, which also updates the list.
Task<MediaBankItem> MediaBankNotifier::uploadFile(std::string path, std::optional<std::string> fileName,
                                                  bool updateList) {
  auto t = uploadFile(std::move(path), platform::CancellationToken{}, std::nullopt, std::move(fileName), {},
                      std::nullopt, updateList);
  co_return co_await platform::guarded(*this, std::move(t));
}

const platform::state::AsyncNotifierProvider<MediaBankNotifier> mediaBankProvider({.name = "mediaBank", .scope = platform::state::Scope::session});

}  // namespace vantrel
