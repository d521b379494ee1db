#pragma once
// The preview cards of one chat list: plans them into the bubble rows and completes them. A row
// that draws a rich link message asks for its passes (links, YouTube, IMDb), which start after
// that frame and run one target after another; a row that stops showing the message, a changed
// message and the store's end raise the generations, so a superseded pass drops its results.
// Fetched previews are kept per message while the list lives, so scrolling back shows them.
#include <sigc++/connection.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/link_preview/link_preview_card_views.h"
#include "platform/async/guarded.h"

namespace vantrel {

class ApiClient;

class LinkPreviewCardStore {
 public:
  using ApiSource = std::function<std::shared_ptr<ApiClient>()>;
  // Replacements of the outside fetches (tests); empty: the process-wide ones.
  struct Fetchers {
    LinkPreviewResolver::DeviceFetch device;
    YoutubePreviewResolver::OembedFetch oembed;
  };
  // Attaches to the rows of `rows` (its planner and row hooks) until destroyed.
  LinkPreviewCardStore(BubbleRowContext& rows, ApiSource api, Fetchers fetchers = {});
  ~LinkPreviewCardStore();
  LinkPreviewCardStore(const LinkPreviewCardStore&) = delete;
  LinkPreviewCardStore& operator=(const LinkPreviewCardStore&) = delete;

  // What the cards of this row show now.
  PreviewCardsState stateFor(const BubbleRowInput& in) const;
  void shown(const BubbleRowInput& in);
  void hidden(const std::string& messageId);
  // A pass is scheduled or running.
  bool busy() const;
  std::size_t passesStarted() const { return passesStarted_; }

 private:
  struct Generations {
    unsigned long links = 0, youtube = 0, imdb = 0;
  };
  struct SetState {
    bool done = false, running = false;
  };
  struct Entry {
    MessagePtr message;  // the record the results belong to
    std::string config;
    MessagePreviewFlags flags;
    PreviewCardsState state;
    std::shared_ptr<Generations> gens = std::make_shared<Generations>();
    SetState links, youtube, imdb;
    bool visible = false;
  };
  static std::string configOf(const Message& m, const MessagePreviewFlags& flags);
  bool sameConfig(const Entry& e, const MessagePtr& message, const MessagePreviewFlags& flags) const;
  void reset(Entry& e, const MessagePtr& message, const MessagePreviewFlags& flags);
  bool needsPass(const Entry& e) const;
  void schedule(const std::string& id);
  void runScheduled();
  void startPasses(const std::string& id, Entry& e);
  platform::Task<void> runLinks(std::string id, Message message, LinkPreviewSwitches switches, std::shared_ptr<Generations> g,
                                unsigned long gen);
  platform::Task<void> runYoutube(std::string id, Message message, std::shared_ptr<Generations> g, unsigned long gen);
  platform::Task<void> runImdb(std::string id, Message message, std::shared_ptr<Generations> g, unsigned long gen);
  Entry* current(const std::string& id, const Generations& seen, unsigned long Generations::*which, unsigned long gen);

  BubbleRowContext& rows_;
  ApiSource api_;
  Fetchers fetchers_;
  std::map<std::string, Entry> entries_;
  std::set<std::string> scheduled_;
  sigc::connection idle_;
  std::size_t passesStarted_ = 0;
  platform::TaskScope scope_;
};

}  // namespace vantrel
