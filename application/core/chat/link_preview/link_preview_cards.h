#pragma once
// What the preview cards of a message show: the getters of the generic, social, Zorvik, YouTube
// and IMDb cards, the footer insets and decode widths of the card frames, and where the preview
// block of a rich link message sits. Pure functions; the drawing is in widgets/link_preview.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/imdb_preview.h"
#include "application/models/chat/link_preview.h"
#include "application/models/chat/message.h"
#include "application/models/chat/youtube_preview.h"

namespace vantrel {

using CardArgb = std::uint32_t;

enum class PreviewCardIcon {
  link, cameraOutline, musicNote, playCircle, film, star, eye, thumbUp, image, hiddenImage, hourglass, openInNew, brokenImage
};

// The card of a generic, Instagram or TikTok preview.
struct LinkPreviewCardFacts {
  std::string siteLabel;
  std::string kindLabel;
  std::optional<std::string> headline;
  std::optional<std::string> subtitle;
  PreviewCardIcon icon = PreviewCardIcon::link;
  CardArgb accent = 0xFF8E8E93;
  std::map<std::string, std::string> imageHeaders;
  std::optional<std::string> imageUrl;  // the display image
  bool socialPortrait = false;          // Instagram and TikTok get the portrait card
  bool zorvik = false;                  // the Zorvik image card instead
};
LinkPreviewCardFacts linkPreviewCardFacts(const LinkPreview& preview);

// The Zorvik image card.
struct ZorvikCardFacts {
  bool home = false;
  bool gone = false;
  bool expired = false;  // the hourglass instead of the hidden-image icon
  std::string goneTitle;
  std::string goneBody;
  std::string host;
};
ZorvikCardFacts zorvikCardFacts(const LinkPreview& preview);
// At least 140 px wide: the larger texts, the body of the gone panel and "Shared image · host".
inline bool zorvikCardIsLarge(double width) { return width >= 140; }
std::string zorvikStripLabel(const std::string& host, bool large);

struct CardInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const CardInsets&) const = default;
};
// The brand footer without given insets: 10 at the sides, 6 above and below with nothing but the
// label, else 8.
CardInsets previewFooterInsets(bool hasTitle, bool hasSubtitle, bool hasExtraRow);
// The footer of the generic card.
CardInsets genericCardFooterInsets(bool hasImage, bool hasHeadline, bool hasSubtitle);

// Decode widths in device pixels.
int portraitPreviewDecodeWidth(double devicePixelRatio);                     // 250..800
int genericPreviewDecodeWidth(double windowWidth, double devicePixelRatio);  // 280..1080
int zorvikImageDecodeWidth(double cardWidth, double devicePixelRatio);       // 120..1080
int zorvikHomeDecodeWidth(double devicePixelRatio);                          // 280..1080

// Where the preview block of a rich link message goes.
bool previewNarrowScreen(double windowWidth);  // narrower than 420
struct PreviewSideMargins {
  double left = 0, right = 0;
  bool operator==(const PreviewSideMargins&) const = default;
};
PreviewSideMargins previewCardMargin(bool narrow, bool own, PreviewSideMargins bubbleMargin);
double previewCardMaxWidth(double availableWidth, bool narrow, bool own, double bubbleMaxWidth);

// YouTube cards: ids of the card set, the previews shown, whether a pass is worth it, the texts.
std::vector<std::string> youtubeCardVideoIds(const Message& message, const std::optional<std::vector<YoutubePreview>>& fetched);
std::vector<YoutubePreview> effectiveYoutubePreviews(const Message& message,
                                                     const std::optional<std::vector<YoutubePreview>>& fetched);
bool youtubePreviewHasCounts(const YoutubePreview& p);
bool youtubeFetchNeeded(const Message& message, const std::optional<std::vector<YoutubePreview>>& fetched);
std::string youtubeCardTitle(const YoutubePreview& p);
struct YoutubeStats {
  std::optional<std::string> views;  // "<count> views"
  std::optional<std::string> likes;  // "<count> likes"
};
// None when both counts are missing.
std::optional<YoutubeStats> youtubeStatsRow(const YoutubePreview& p);
// The oEmbed answer read for one video; none for anything but a JSON object.
std::optional<YoutubePreview> youtubePreviewFromOembed(const std::string& id, const std::string& body);

// IMDb cards.
std::vector<ImdbPreview> shownImdbPreviews(const Message& message, const std::optional<std::vector<ImdbPreview>>& fetched);
// Year, released, runtime and country, the non-empty ones joined by " · ".
std::string imdbMetaLine(const ImdbPreview& p);
int imdbPlotMaxLines(const ImdbPreview& p);

}  // namespace vantrel
