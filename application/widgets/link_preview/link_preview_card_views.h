#pragma once
// The preview cards of a rich link message, planned as paint steps of its bubble row: the IMDb
// cards, the YouTube cards and the link cards (generic, Instagram and TikTok portraits, Zorvik
// images and its home card), in that order, 6 px apart, on the message's side.
#include <string>

#include "application/core/chat/link_preview/link_preview_resolver.h"
#include "application/core/chat/link_preview/rich_link_fetch.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

// What the passes fetched for one message so far (nothing yet: all none).
struct PreviewCardsState {
  FetchedLinkPreviews links;
  FetchedYoutubePreviews youtube;
  FetchedImdbPreviews imdb;
  bool imdbLoading = false;
};

LinkPreviewSwitches linkPreviewSwitchesOf(const MessagePreviewFlags& flags);

// The whole preview block at most `maxWidth` wide; empty when nothing is shown.
BubbleBlock planPreviewCardsBlock(const BubbleRowInput& in, double chatWidth, double maxWidth, const BubbleStyle& style,
                                  const PreviewCardsState& state);

// One card each (at (0, 0)); `chatWidth` is the window width the generic picture decodes for.
BubbleBlock planLinkPreviewCard(const LinkPreview& preview, double width, double chatWidth, const BubbleStyle& style);
BubbleBlock planZorvikImageCard(const LinkPreview& preview, const BubbleStyle& style);
BubbleBlock planYoutubePreviewCard(const YoutubePreview& preview, const BubbleStyle& style);
BubbleBlock planImdbPreviewCard(const ImdbPreview& preview);
BubbleBlock planImdbLoadingPlaceholder();

}  // namespace vantrel
