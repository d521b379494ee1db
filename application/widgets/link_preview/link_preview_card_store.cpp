/*
 * Fetches link, YouTube and IMDb previews for the chat rows on screen and keeps them by message
 * id. A shown row is queued, an idle callback starts the passes it needs, and each pass stores its
 * result and asks for a replan, during which the row's planner reads the state back through
 * stateFor. Each entry shares a set of generation counters with its running passes. Hiding the
 * row, changing its message or destroying the store raises them, and a pass whose number no longer
 * matches has its result dropped.
 */
#include "application/widgets/link_preview/link_preview_card_store.h"

#include <glibmm/main.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/core/transport/api_client.h"

namespace vantrel {

namespace {

// The passes' own frames keep their resolvers alive: a pass runs to its end even when the store
// that awaited it is gone (its results are then dropped by the generation).
platform::Task<FetchedLinkPreviews> linkPass(std::shared_ptr<LinkPreviewResolver> r, Message m, LinkPreviewSwitches s,
                                             std::function<bool()> current) {
  auto pass = r->runPass(std::move(m), std::nullopt, s, std::move(current));
  co_return co_await std::move(pass);
}

platform::Task<FetchedYoutubePreviews> youtubePass(std::shared_ptr<YoutubePreviewResolver> r, Message m,
                                                   std::function<bool()> current) {
  auto pass = r->runPass(std::move(m), std::nullopt, std::move(current));
  co_return co_await std::move(pass);
}

platform::Task<FetchedImdbPreviews> imdbPass(std::shared_ptr<ImdbPreviewFetcher> f, Message m, std::function<bool()> current) {
  auto pass = f->runPass(std::move(m), std::move(current));
  co_return co_await std::move(pass);
}

template <class T>
nlohmann::ordered_json listJson(const std::vector<T>& list) {
  // Made an array explicitly, so an empty list is written as [] and not as null.
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& p : list) a.push_back(p.toJson());
  return a;
}

}  // namespace

LinkPreviewCardStore::LinkPreviewCardStore(BubbleRowContext& rows, ApiSource api, Fetchers fetchers)
    : rows_(rows), api_(std::move(api)), fetchers_(std::move(fetchers)) {
  // The three hooks capture this, so the destructor clears them, and rows must outlive the store.
  // They are plain assignments: a second store on the same context would replace them.
  rows_.previewCards = [this](const BubbleRowInput& in, double chatWidth, double maxWidth, const BubbleStyle& style) {
    return planPreviewCardsBlock(in, chatWidth, maxWidth, style, stateFor(in));
  };
  rows_.onRowShown = [this](const BubbleRowInput& in) { shown(in); };
  rows_.onRowHidden = [this](const std::string& id) { hidden(id); };
}

LinkPreviewCardStore::~LinkPreviewCardStore() {
  // The idle callback captures this and must not fire after destruction.
  idle_.disconnect();
  // Disposal supersedes every pass still running.
  for (auto& [id, e] : entries_) ++e.gens->links, ++e.gens->youtube, ++e.gens->imdb;
  rows_.previewCards = nullptr;
  rows_.onRowShown = nullptr;
  rows_.onRowHidden = nullptr;
}

// A fingerprint of what the previews depend on: the text, the preview lists the message already
// carries, and the flags as digits. With only YouTube and links on it ends in 01100. A new flag
// that affects the passes has to be added here, or switching it would keep old results.
std::string LinkPreviewCardStore::configOf(const Message& m, const MessagePreviewFlags& f) {
  nlohmann::ordered_json j = {m.text.value_or(""), listJson(m.linkPreviews), listJson(m.youtubePreviews), listJson(m.imdbPreviews)};
  return j.dump() + (f.imdb ? "1" : "0") + (f.youtube ? "1" : "0") + (f.links ? "1" : "0") + (f.instagram ? "1" : "0") +
         (f.tiktok ? "1" : "0");
}

// The pointer and flag comparison spares building the JSON in the common case. Behind it, a new
// record with equal content still matches, so a reloaded message keeps its previews. message must
// not be null; both callers check that first.
bool LinkPreviewCardStore::sameConfig(const Entry& e, const MessagePtr& message, const MessagePreviewFlags& flags) const {
  if (e.message == message && e.flags == flags) return true;
  return e.message && configOf(*message, flags) == e.config;
}

void LinkPreviewCardStore::reset(Entry& e, const MessagePtr& message, const MessagePreviewFlags& flags) {
  // Supersedes passes still running for the old content; without this their results would land in
  // the fresh state below.
  ++e.gens->links, ++e.gens->youtube, ++e.gens->imdb;
  e.message = message;
  e.flags = flags;
  e.config = configOf(*message, flags);
  e.state = {};
  e.links = e.youtube = e.imdb = {};
}

// Changes nothing, even when the entry is out of date: it then gives an empty state, so an edited
// message is not drawn with the previews of its former text. The reset is left to shown().
PreviewCardsState LinkPreviewCardStore::stateFor(const BubbleRowInput& in) const {
  if (!in.message) return {};
  auto it = entries_.find(in.message->id);
  if (it == entries_.end() || !sameConfig(it->second, in.message, rows_.style.previews)) return {};
  return it->second.state;
}

// A set is open when it has neither finished nor is being fetched, which includes one abandoned by
// hidden().
bool LinkPreviewCardStore::needsPass(const Entry& e) const {
  auto open = [](const SetState& s) { return !s.done && !s.running; };
  return open(e.links) || open(e.youtube) || open(e.imdb);
}

void LinkPreviewCardStore::shown(const BubbleRowInput& in) {
  if (!in.message) return;
  const MessagePreviewFlags& flags = rows_.style.previews;
  if (!isRichLinkMessage(*in.message, flags)) return;
  Entry& e = entries_[in.message->id];
  if (!e.message || !sameConfig(e, in.message, flags)) {
    // Read before reset() clears the state: a replan is worth its cost only when the old entry had
    // something to draw.
    const bool hadResults = e.state.links || e.state.youtube || e.state.imdb || e.state.imdbLoading;
    reset(e, in.message, flags);
    if (hadResults) rows_.replan(in.message->id);
  } else {
    e.message = in.message;  // an equal record: later checks compare the pointer first
  }
  // Set before scheduling, because runScheduled() skips entries that are not visible.
  e.visible = true;
  if (needsPass(e)) schedule(in.message->id);
}

// Finished sets and their results stay, so a row scrolled back draws its cards without fetching.
// Interrupted sets lose running but do not gain done, so the next shown() starts them again.
void LinkPreviewCardStore::hidden(const std::string& id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  e.visible = false;
  if (!e.links.running && !e.youtube.running && !e.imdb.running) return;
  // The row went away: its running passes are abandoned, and an abandoned IMDb pass no longer
  // leaves its placeholder behind.
  if (e.links.running) ++e.gens->links, e.links.running = false;
  if (e.youtube.running) ++e.gens->youtube, e.youtube.running = false;
  if (e.imdb.running) ++e.gens->imdb, e.imdb.running = false;
  if (e.state.imdbLoading) {
    e.state.imdbLoading = false;
    rows_.replan(id);
  }
}

// Counts rows still waiting for the idle callback as well as running passes.
bool LinkPreviewCardStore::busy() const {
  if (!scheduled_.empty()) return true;
  for (const auto& [id, e] : entries_)
    if (e.links.running || e.youtube.running || e.imdb.running) return true;
  return false;
}

void LinkPreviewCardStore::schedule(const std::string& id) {
  scheduled_.insert(id);
  // One idle callback serves all the rows queued before it runs; the set keeps a row queued twice
  // from being handled twice.
  if (idle_.connected()) return;
  // Default idle priority runs after the frame being drawn: the chat never waits for the network.
  idle_ = Glib::signal_idle().connect(
      [this] {
        runScheduled();
        // Ends the idle source after one run, so a later schedule() connects a new one.
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

void LinkPreviewCardStore::runScheduled() {
  auto ids = std::move(scheduled_);
  scheduled_.clear();
  for (const auto& id : ids) {
    auto it = entries_.find(id);
    // A row scrolled past before the idle callback ran costs no request.
    if (it == entries_.end() || !it->second.visible) continue;
    startPasses(id, it->second);
  }
}

// Handles each of the three sets separately. One that is off or needs no fetch is marked done at
// once, so needsPass() stops asking for it. The message is copied because each pass keeps its own,
// whatever the entry holds later.
void LinkPreviewCardStore::startPasses(const std::string& id, Entry& e) {
  const Message m = *e.message;
  const MessagePreviewFlags& f = e.flags;
  if (!e.imdb.done && !e.imdb.running) {
    if (f.imdb && ImdbPreviewFetcher::passNeeded(m)) {
      // The flags are set before the spawn, so a pass that finished immediately would not have its
      // outcome overwritten here.
      e.imdb.running = true;
      e.state.imdbLoading = true;
      ++passesStarted_;
      // The raised counter is the pass's own number: from 4 it becomes 5, and whatever still holds
      // 4 is out of date.
      scope_.spawn(runImdb(id, m, e.gens, ++e.gens->imdb));
      // Only IMDb has a loading state to draw, so only this branch replans before there is a
      // result.
      rows_.replan(id);
    } else {
      e.imdb.done = true;
    }
  }
  if (!e.youtube.done && !e.youtube.running) {
    if (f.youtube && youtubeFetchNeeded(m, e.state.youtube)) {
      e.youtube.running = true;
      ++passesStarted_;
      scope_.spawn(runYoutube(id, m, e.gens, ++e.gens->youtube));
    } else {
      e.youtube.done = true;
    }
  }
  if (!e.links.done && !e.links.running) {
    const LinkPreviewSwitches s = linkPreviewSwitchesOf(f);
    if (linkPreviewPassNeeded(m, e.state.links, s)) {
      e.links.running = true;
      ++passesStarted_;
      scope_.spawn(runLinks(id, m, s, e.gens, ++e.gens->links));
    } else {
      e.links.done = true;
    }
  }
}

// Gives the entry only if the pass may still write to it. Say a links pass started as 5 and its
// row was hidden since: the counter is 6 and the result is null. Comparing the address of the
// counters too rejects an entry that has others, whose numbers could match by chance. The member
// pointer lets one check serve all three counters.
LinkPreviewCardStore::Entry* LinkPreviewCardStore::current(const std::string& id, const Generations& seen,
                                                           unsigned long Generations::*which, unsigned long gen) {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.gens.get() != &seen || seen.*which != gen) return nullptr;
  return &it->second;
}

// The arguments are taken by value because the coroutine outlives the call that started it. The
// API client is asked for anew in each pass, and is null without a source.
platform::Task<void> LinkPreviewCardStore::runLinks(std::string id, Message message, LinkPreviewSwitches switches,
                                                    std::shared_ptr<Generations> g, unsigned long gen) {
  auto resolver = std::make_shared<LinkPreviewResolver>(api_ ? api_() : nullptr, fetchers_.device);
  // Captures the counters and not the store, so a pass can go on asking after the store is gone.
  std::function<bool()> isCurrent = [g, gen] { return g->links == gen; };
  auto pass = linkPass(resolver, std::move(message), switches, isCurrent);
  FetchedLinkPreviews result = co_await std::move(pass);
  // Looked up again after the await: the entry may have been reset or its row hidden in the
  // meantime, so no Entry is held across it.
  Entry* e = current(id, *g, &Generations::links, gen);
  if (!e) co_return;
  // Set even when the result is empty, so a message without previews is not fetched again each
  // time its row is shown.
  e->links = {.done = true, .running = false};
  if (result) {
    e->state.links = std::move(result);
    rows_.replan(id);
  }
}

// Follows the same steps as runLinks, with its own counter and the oEmbed fetcher.
platform::Task<void> LinkPreviewCardStore::runYoutube(std::string id, Message message, std::shared_ptr<Generations> g,
                                                      unsigned long gen) {
  auto resolver = std::make_shared<YoutubePreviewResolver>(api_ ? api_() : nullptr, fetchers_.oembed);
  std::function<bool()> isCurrent = [g, gen] { return g->youtube == gen; };
  auto pass = youtubePass(resolver, std::move(message), isCurrent);
  FetchedYoutubePreviews result = co_await std::move(pass);
  Entry* e = current(id, *g, &Generations::youtube, gen);
  if (!e) co_return;
  e->youtube = {.done = true, .running = false};
  if (result) {
    e->state.youtube = std::move(result);
    rows_.replan(id);
  }
}

platform::Task<void> LinkPreviewCardStore::runImdb(std::string id, Message message, std::shared_ptr<Generations> g,
                                                   unsigned long gen) {
  auto fetcher = std::make_shared<ImdbPreviewFetcher>(api_ ? api_() : nullptr);
  std::function<bool()> isCurrent = [g, gen] { return g->imdb == gen; };
  auto pass = imdbPass(fetcher, std::move(message), isCurrent);
  FetchedImdbPreviews result = co_await std::move(pass);
  Entry* e = current(id, *g, &Generations::imdb, gen);
  if (!e) co_return;
  e->imdb = {.done = true, .running = false};
  e->state.imdbLoading = false;
  if (result) e->state.imdb = std::move(result);
  // Replans even without a result, unlike the other two passes, because the loading placeholder
  // has to go.
  rows_.replan(id);
}

}  // namespace vantrel
