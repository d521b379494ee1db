/*
 * Builds the whole row in the constructor, as packed labels and thumbs. An emoji-only text takes a
 * short path that leaves pieces_ empty; any other text is split under guardChatRender, with a
 * single plain piece as the fallback, and each piece becomes one child widget in order.
 */
#include "application/widgets/emoji/inline_emoji_preview_text.h"

#include <glibmm/markup.h>

#include <functional>

#include "application/core/chat/bubbles/render_guard.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/widgets/emoji/emoji_drawer_thumb.h"
#include "application/core/common/app_fonts.h"

namespace vantrel {
namespace {

std::string markupOf(const InlinePreviewPiece& p, double fontSizePt) {
  // Escaping comes before any tag is added, so characters such as < or & in the message show as
  // typed instead of breaking the markup.
  std::string m = Glib::Markup::escape_text(p.segment.text);
  if (p.segment.mono) m = kAppMonospaceMarkupOpen + m + kAppMonospaceMarkupClose;
  if (p.segment.strike) m = "<s>" + m + "</s>";
  if (p.segment.italic) m = "<i>" + m + "</i>";
  if (p.segment.bold) m = "<b>" + m + "</b>";
  const double size = p.emojiRun ? 17.4 : fontSizePt;
  // Pango takes the size in 1024ths of a point: 14 pt becomes 14336, and 17.4 pt is cut down to
  // 17817.
  return "<span size=\"" + std::to_string(static_cast<int>(size * 1024)) + "\">" + m + "</span>";
}

}  // namespace

InlineEmojiPreviewText::InlineEmojiPreviewText(const std::string& text, double fontSizePt, int emojiSize)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  if (EmojiCatalog::isAnimatedEmojiOnlyText(text)) {
    emojiOnly_ = true;
    set_spacing(2);
    for (const auto& asset : emojiOnlyRowAssets(text)) {
      pack_start(*Gtk::make_managed<EmojiDrawerThumb>(asset, emojiSize), Gtk::PACK_SHRINK);
      ++thumbs_;
    }
    return;
  }
  const std::function<std::vector<InlinePreviewPiece>()> build = [&] { return inlineEmojiPreviewPieces(text); };
  // The default piece is text without flags, so the message shows unformatted. Both lambdas hold
  // the text by reference and must not outlive the constructor.
  const std::function<std::vector<InlinePreviewPiece>()> fallback = [&] {
    InlinePreviewPiece plain;
    plain.segment.text = text;
    return std::vector<InlinePreviewPiece>{plain};
  };
  pieces_ = guardChatRender(std::string("InlineEmojiPreviewText"), build, fallback);
  Gtk::Label* last = nullptr;
  for (const auto& p : pieces_) {
    if (p.kind == InlinePreviewPiece::Kind::emoji) {
      auto* thumb = Gtk::make_managed<EmojiDrawerThumb>(p.assetPath, emojiSize);
      thumb->set_valign(Gtk::ALIGN_CENTER);
      pack_start(*thumb, Gtk::PACK_SHRINK);
      ++thumbs_;
      // Text followed by a thumb is not the end of the row, so a row ending in a thumb has no
      // label that gets the ellipsis.
      last = nullptr;
      continue;
    }
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup(markupOf(p, fontSizePt));
    label->set_single_line_mode(true);
    label->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*label, Gtk::PACK_SHRINK);
    last = label;
  }
  // The last text piece takes the cut.
  if (last) {
    last->set_ellipsize(Pango::ELLIPSIZE_END);
    last->set_xalign(0);
    // The label now expands into the width left over, and the zero alignment above keeps its text
    // at the start of that space.
    gtk_box_set_child_packing(gobj(), GTK_WIDGET(last->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
  }
}

}  // namespace vantrel
