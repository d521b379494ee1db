#pragma once
// The drawing plan of one message row: every shape, text and picture of the bubble at its place,
// with the regions that take taps. Built once per message and width (Pango shaping is the cost)
// and painted with cairo on every frame.
#include <cairo.h>
#include <pango/pango.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/bubbles/bubble_rules.h"

namespace vantrel {

struct BubbleStyle {
  double fontSize = 15;
  int fontWeight = 500;
  ThemeRoles theme;
  bool dark = false;
  BubbleOutlineSettings outline;
  bool compactThumbs = false;
  double compactCap = 120;
  double devicePixelRatio = 1;
  bool hungarian = false;
  MessagePreviewFlags previews;  // the link-preview switches rows follow
  bool operator==(const BubbleStyle&) const = default;
};

struct BubbleRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

enum class BubbleIcon { play, forward, pencil, globe, translate, person, pin, expand, file, copy, download, robot, sparkle, replyArrow, album, wave };

// A picture the plan asks for: a source (local path or URL), its decode size, and how it fills.
struct BubbleImageRequest {
  std::string source;  // empty: the placeholder stays
  int decodeWidth = 0, decodeHeight = 0;  // one of them 0: the aspect follows
  bool contain = false;
  // A picture a link preview named: on another host than the server's it loads through the
  // outside-web client, with these headers (a card's Referer) and never the server's credentials.
  bool outside = false;
  // A map tile (`source` a full URL on the tile service a setting names): fetched plainly with
  // `headers`, never with the server's credentials, whatever the host.
  bool mapTile = false;
  std::map<std::string, std::string> headers;
  // Encrypted media (its MediaInfo JSON): shown from its cleartext thumbnail, its decrypted
  // picture or a poster frame of its decrypted video; `source` is then the item's identity.
  std::string e2eMedia;
  bool e2eVideo = false;
  bool operator==(const BubbleImageRequest&) const = default;
};

// The request of an encrypted item's picture (its cleartext thumbnail, its decrypted picture or
// a poster frame of its decrypted video); none for media that is not encrypted or still pending.
// Its URL serves a blob that no decoder may be handed.
std::optional<BubbleImageRequest> encryptedMediaRequest(const MediaInfo& media, bool video, int decodeWidth);

// A part of a row whose look changes without a new plan (a player's progress, a rendered page,
// a book's title read from the file): the plan only reserves its box, and the row context's card
// host paints it from its own state on every frame. pendingUpload: the progress pill over an own
// picture or video still uploading, painted by the row from its context's upload progress.
enum class BubbleCard { audio, pdfPage, epubBook, apkIcon, apkTrack, mdxButton, pendingUpload };
// The parts of a card that take a press.
enum class BubbleCardPart { play = 0, save = 1, wave = 2, open = 3, download = 4 };

struct PangoLayoutRef {
  std::shared_ptr<PangoLayout> layout;
  static PangoLayoutRef adopt(PangoLayout* l) { return {std::shared_ptr<PangoLayout>(l, g_object_unref)}; }
};

// The glyph an emoji op shows when its animation cannot play. Most cells play, so the glyph is
// shaped on its first paint, not at plan time; plans are shared and immutable, so the shaped
// layout is filled once behind const and then shared by every copy of the op.
class BubbleEmojiGlyph {
 public:
  BubbleEmojiGlyph(std::string text, double size) : text_(std::move(text)), size_(size) {}
  const std::string& text() const { return text_; }
  double size() const { return size_; }
  PangoLayout* layout() const;

 private:
  std::string text_;
  double size_;
  mutable std::once_flag shaped_;
  mutable PangoLayoutRef layout_;
};

// Paints into a rectangle: for shapes the bubbles do not know (the preview cards' icons).
using BubbleCustomPaint = std::shared_ptr<const std::function<void(cairo_t*, const BubbleRect&)>>;

struct BubblePaintOp {
  // softShadow: a soft shadow of the rounded rect, blurred over `width` pixels.
  // emoji: an animated emoji in `rect`; `emojiGlyph` is drawn when it cannot play.
  enum Kind { fill, stroke, text, receipt, image, icon, gradient, clipPush, clipPop, card, softShadow, custom, emoji } kind = fill;
  // Drawn always, or only while `imageRequest` loads, or only once it failed.
  enum class When : unsigned char { always, imageLoading, imageFailed };
  BubbleRect rect;
  CornerRadii radii;
  Argb colour = 0;
  double width = 1;            // stroke width
  PangoLayoutRef layout;       // text
  double clipHeight = -1;      // text: clip to this height when >= 0
  ReceiptState receiptState = ReceiptState::sent;  // receipt
  bool light = false;                         // receipt
  BubbleIcon iconKind = BubbleIcon::play;      // icon
  BubbleImageRequest imageRequest;            // image
  bool shadow = false;                        // text on media
  Argb colour2 = 0;                           // gradient end (top to bottom)
  BubbleCard cardKind = BubbleCard::audio;    // card
  bool bare = false;                          // card: the audio player without its bubble's meta row below
  When when = When::always;
  BubbleCustomPaint paint;                    // custom
  std::string emojiAsset;                     // emoji: "assets/emoji/<pack>/<file>"
  std::string emojiKey;                       // emoji: the cell's identity across rebuilds
  bool emojiStill = false;                    // emoji: shown at rest, never played
  std::shared_ptr<const BubbleEmojiGlyph> emojiGlyph;  // emoji
};

struct BubbleHit {
  // previewImage: a card's picture opened in the viewer (value: its URL). liveStop: the stop
  // control of the user's own running live location (value: its session id, may be empty).
  enum Kind { bubble, link, reply, reaction, toggle, copy, download, tile, media, card, previewImage, liveStop } kind = bubble;
  BubbleRect rect;
  std::string value;  // link URL, emoji, member id
  int index = -1;  // card: the BubbleCardPart
  int mediaWidth = 0, mediaHeight = 0;  // previewImage
  // The shape a tap's ink ripple fills (a reaction: its strip's pill; a card: its frame); empty
  // for none. Without radii it is a pill.
  BubbleRect ink;
  std::optional<CornerRadii> inkRadii;
  int inkMs = 320;
  // A text file's row: holding it shows a preview of the file's start.
  bool holdToPeek = false;
};

// A part of a row planned at (0, 0), w by h: what other views hand the planner.
struct BubbleBlock {
  std::vector<BubblePaintOp> ops;
  std::vector<BubbleHit> hits;
  std::vector<BubbleImageRequest> images;
  double w = 0, h = 0;
};
struct BuiltText;
// One text paint step at (0, 0), sized to the shaped text.
BubbleBlock textPaintBlock(const BuiltText& text, Argb colour);

// The preview cards of a rich link message, planned outside the bubbles (widgets/link_preview):
// the row, the chat's width and the widest the block may be. The block is aligned by the planner.
using BubblePreviewPlanner =
    std::function<BubbleBlock(const BubbleRowInput& in, double chatWidth, double maxWidth, const BubbleStyle& style)>;

struct BubbleLayout {
  double width = 0, height = 0;
  BubbleRect bubble;  // the frame (or content) the gestures and effects belong to
  std::vector<BubblePaintOp> ops;
  std::vector<BubbleHit> hits;  // later entries lie on top
  std::vector<BubbleImageRequest> images;
  bool collapsible = false;
  bool fallback = false;
  // A video tile sized by its stated dimensions until its thumbnail shows its real orientation:
  // the thumbnail's source, whose picture size replans the row once known.
  std::string orientationThumb;
};

// Plans a row at `width`; never throws (a failure plans the fallback card).
// Without a preview planner a rich link message shows its header and no cards.
std::shared_ptr<const BubbleLayout> layoutBubble(const BubbleRowInput& in, double width, const BubbleStyle& style,
                                                 bool expanded, const BubblePreviewPlanner* previews = nullptr);

// Paints a plan; `image` gives the decoded picture of a request, or null while it loads;
// `failed` tells a failed picture from a loading one (without it nothing has failed).
using BubbleImageLookup = std::function<cairo_surface_t*(const BubbleImageRequest&)>;
// Paints one card op; without one a card's box stays empty.
using BubbleCardPainter = std::function<void(cairo_t*, const BubblePaintOp&)>;
using BubbleImageFailed = std::function<bool(const BubbleImageRequest&)>;
// Paints one emoji op; false leaves it to the op's glyph.
using BubbleEmojiPainter = std::function<bool(cairo_t*, const BubblePaintOp&)>;
void paintBubbleLayout(cairo_t* cr, const BubbleLayout& layout, const BubbleImageLookup& image,
                       const BubbleImageFailed& failed = nullptr, const BubbleCardPainter& card = {},
                       const BubbleEmojiPainter& emoji = {});

// Pieces shared with other painters.
void bubbleRoundedRect(cairo_t* cr, const BubbleRect& r, const CornerRadii& radii);
void paintReceiptMark(cairo_t* cr, double x, double y, ReceiptState state, bool light, std::optional<Argb> colour);
void paintBubbleIcon(cairo_t* cr, BubbleIcon icon, const BubbleRect& r, Argb colour);
PangoContext* bubblePangoContext();

// The label of a link that would take more than two lines at `maxWidth`: its longest prefix
// that fits plus "…", never under 12 characters; the link itself when it fits or maxWidth <= 0.
std::string shortenUrlForDisplay(const std::string& url, const std::string& fontDescription, double maxWidth);

}  // namespace vantrel
