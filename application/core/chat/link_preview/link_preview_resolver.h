#pragma once
// What a message's card list shows and how one pass completes it: stored previews first, then
// the chat server's answer, then the device's own fetch, with the fallback as the last resort.
// The view owns the generation; a pass asks `current()` after every wait and drops its work
// once it says false.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "application/core/chat/link_preview/link_preview_rules.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

using FetchedLinkPreviews = std::optional<std::vector<LinkPreview>>;

// Stored previews, then the text's targets, then fetched previews; one per canonical key, the
// switches applied, at most three.
std::vector<LinkPreviewTarget> linkPreviewCardTargets(const Message& message, const FetchedLinkPreviews& fetched,
                                                      const LinkPreviewSwitches& switches);
// One preview per target: the fallback, enriched by visible stored and then fetched previews.
std::vector<LinkPreview> effectiveLinkPreviews(const Message& message, const FetchedLinkPreviews& fetched,
                                               const LinkPreviewSwitches& switches);
// A target whose stored preview is complete needs no request; a pass runs when any target does.
bool linkPreviewTargetNeedsResolve(const Message& message, const LinkPreviewTarget& target);
bool linkPreviewPassNeeded(const Message& message, const FetchedLinkPreviews& fetched,
                           const LinkPreviewSwitches& switches);

class LinkPreviewResolver {
 public:
  using DeviceFetch = std::function<platform::Task<std::optional<LinkPreview>>(LinkPreviewTarget)>;
  // Without a device fetch the process-wide on-device fetcher is used.
  explicit LinkPreviewResolver(std::shared_ptr<ApiClient> api, DeviceFetch deviceFetch = {});

  // One pass over the targets, one after another. None when nothing needed resolving or the
  // pass was superseded; otherwise the previews that become the fetched ones.
  platform::Task<FetchedLinkPreviews> runPass(Message message, FetchedLinkPreviews fetched,
                                              LinkPreviewSwitches switches, std::function<bool()> current);

  platform::Task<LinkPreview> resolve(LinkPreviewTarget target, std::vector<LinkPreview> stored,
                                      std::vector<LinkPreview> resultsSoFar, std::function<bool()> current);

 private:
  std::shared_ptr<ApiClient> api_;
  DeviceFetch deviceFetch_;
};

}  // namespace vantrel
