#pragma once
// The planner behind `layoutBubble` (bubble_layout.h), one class whose parts are planned in four
// files: bubble_layout.cpp (the row's shapes and the content by kind), bubble_plan_text.cpp
// (sender, reply quote, text, code, meta row, reactions), bubble_plan_media.cpp (pictures, mosaics,
// stickers, emoji, locations) and bubble_plan_cards.cpp (files, players, documents, contacts,
// albums). For this folder only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/bubbles/bubble_text.h"

namespace vantrel::bubble_plan {

inline const char* tr(const BubbleStyle& s, const char* en, const char* hu) { return s.hungarian ? hu : en; }

// An animated emoji cell; its glyph is what shows when the animation cannot play.
BubblePaintOp emojiPaintOp(const std::string& id, std::string key, const BubbleRect& rect);

// One planner per row build: positions are relative to the row's top-left corner.
class Planner {
 public:
  Planner(const BubbleRowInput& in, double width, const BubbleStyle& style, bool expanded,
          const BubblePreviewPlanner* previews)
      : in_(in), m_(*in.message), width_(width), style_(style), expanded_(expanded), previews_(previews) {}

  std::shared_ptr<BubbleLayout> run();

 private:
  struct Block {  // content laid out at (0, 0), moved into place later
    std::vector<BubblePaintOp> ops;
    std::vector<BubbleHit> hits;
    double w = 0, h = 0;
  };
  static void shift(Block& b, double dx, double dy);
  static void append(Block& into, Block&& b, double dx, double dy);

  TextSpec bubbleSpec(double size = -1, int weight = -1) const {
    TextSpec t;
    t.size = size > 0 ? size : scaledText(in_.carMode, style_.fontSize);
    t.weight = weight > 0 ? weight : style_.fontWeight;
    return t;
  }
  Block textOp(const BuiltText& t, Argb colour) const;
  Block metaRow(MetaPlace place, bool showTime) const;
  Block replyQuote(double minWidth) const;
  std::optional<BubbleImageRequest> replyThumbRequest(const ReplyRef& r) const;
  Block senderName() const;
  Block forwardedMark() const;
  Block textBody(Argb textColour, double maxW, bool expandMeta, double expandTo);
  Block codeBody(double maxW, bool expandMeta, double expandTo);
  Block content(Argb textColour, double maxW);
  Block imageTile(const Message& m, bool frameless, const CornerRadii& radii, bool withCaption, double captionMaxW);
  Block mosaic();
  static Block knockoutBadge(const std::string& label);
  static Block videoBadgeRow(const MediaInfo& media);
  Block pendingUpload(const BubbleRect& tile) const;
  Block sticker(const Message& m) const;
  Block emojiCells() const;
  Block location(bool frameless, const CornerRadii& radii);
  Block liveStopPill(const std::string& sessionId) const;
  Block contact() const;
  Block fileRow(Argb textColour) const;
  Block audioRow(double maxW, bool showFileName, bool bare = false) const;
  Block pdfPreview() const;
  Block apkCard() const;
  Block mdxCard() const;
  Block epubBook() const;
  bool ownDark() const { return in_.isMine && !isOnLightBubble(in_); }
  Block albumCard() const;
  Block reactions();
  void placeRow(Block&& body, const Insets& margin, bool withEffectMark, bool centred);
  void standard();
  void frameless();
  void system();
  void deleted();
  void richLink();

  const BubbleRowInput& in_;
  const Message& m_;
  double width_;
  const BubbleStyle& style_;
  bool expanded_;
  const BubblePreviewPlanner* previews_;
  std::shared_ptr<BubbleLayout> out_ = std::make_shared<BubbleLayout>();
};

}  // namespace vantrel::bubble_plan
