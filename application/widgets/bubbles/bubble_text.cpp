/*
 * Turns strings into measured Pango layouts for bubbles. Each builder gathers the text to show and
 * a list of attributes placed by byte offset, sets both on a layout made from the TextSpec, and
 * hands it to finish, which takes the layout over and measures it. Message texts and quote
 * previews share one path that splits the source into plain runs, emoji tokens and links; plain
 * text and coloured spans skip that step. Offsets in the results count in the layout's text, not
 * in the source, because markers are dropped and links shortened. The layouts share one Pango
 * context, so they are measured under the same font options.
 */
#include "application/widgets/bubbles/bubble_text.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

#include "application/core/chat/bubbles/message_text_links.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/bubbles/render_guard.h"
#include "application/models/common/utf8_text.h"
#include "application/core/common/app_fonts.h"

namespace vantrel {
namespace {

// The caller owns the description and must free it. The size is absolute, so the context's
// resolution does not scale it as it would a size in points.
PangoFontDescription* fontFor(const TextSpec& spec) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, spec.monospace ? kAppMonospaceFont : kAppTextFont);
  pango_font_description_set_absolute_size(d, spec.size * PANGO_SCALE);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(spec.weight));
  if (spec.italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  return d;
}

PangoLayout* newLayout(const TextSpec& spec) {
  PangoLayout* l = pango_layout_new(bubblePangoContext());
  PangoFontDescription* d = fontFor(spec);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  if (spec.maxWidth > 0) {
    // Pango counts in 1/1024 of a pixel (PANGO_SCALE). A maxWidth of zero or less skips this
    // block, so only newlines break lines.
    pango_layout_set_width(l, static_cast<int>(spec.maxWidth * PANGO_SCALE));
    // Breaks inside a word when the word alone is wider than the line, as a long URL can be.
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  }
  if (spec.maxLines > 0) {
    // A negative height is a limit in lines for each paragraph, not a length. Pango heeds it only
    // with a width set and ellipsizing on, so the limit needs maxWidth as well.
    pango_layout_set_height(l, -spec.maxLines);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
  }
  return l;
}

// Lines exactly size x line height tall (the bubble metrics count on it), leading split evenly.
void setAttributes(PangoLayout* l, PangoAttrList* attrs, const TextSpec& spec) {
  // At size 15 and line height 1.2 this is 18 px, or 18432 Pango units. The attribute keeps its
  // default range, which is the whole text.
  PangoAttribute* lh = pango_attr_line_height_new_absolute(static_cast<int>(std::lround(spec.size * spec.lineHeight * PANGO_SCALE)));
  pango_attr_list_insert_before(attrs, lh);
  pango_layout_set_attributes(l, attrs);
}

// The caller's reference passes into the result, so no builder unrefs its layout after this call.
// Text and attributes must be set before it, since the sizes are read here.
BuiltText finish(PangoLayout* l) {
  BuiltText out;
  out.layout = PangoLayoutRef::adopt(l);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(l, nullptr, &logical);
  out.width = logical.width;
  out.height = logical.height;
  const int lines = pango_layout_get_line_count(l);
  if (lines > 0) {
    PangoLayoutLine* last = pango_layout_get_line_readonly(l, lines - 1);
    PangoRectangle r;
    pango_layout_line_get_pixel_extents(last, nullptr, &r);
    // The right edge of the last line, its offset included, which may be well short of the width
    // of the whole text.
    out.lastLineWidth = r.x + r.width;
  }
  return out;
}

// Covers the bytes from start up to, not including, end. The list takes ownership of the
// attribute.
void addAttr(PangoAttrList* list, PangoAttribute* a, std::size_t start, std::size_t end) {
  a->start_index = static_cast<guint>(start);
  a->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, a);
}
// Multiplying by 257 widens 8 bits to Pango's 16 without a gap at the top: 0xFF becomes 0xFFFF and
// 0x80 becomes 0x8080. The alpha byte is ignored here; alphaAttr carries it.
PangoAttribute* colourAttr(Argb c) {
  return pango_attr_foreground_new(static_cast<guint16>(((c >> 16) & 0xFF) * 257), static_cast<guint16>(((c >> 8) & 0xFF) * 257),
                                   static_cast<guint16>((c & 0xFF) * 257));
}
PangoAttribute* alphaAttr(Argb c) { return pango_attr_foreground_alpha_new(static_cast<guint16>(((c >> 24) & 0xFF) * 257)); }

// Chat-text markers inside one plain run: a marker pair around text that neither starts nor
// ends with a space formats it; markers do not nest.
void appendFormatted(std::string& out, PangoAttrList* attrs, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    // A marker followed by its own kind is literal: in "**bold**" the first star is copied, the
    // second opens, and the result is "*bold*" with the word in bold.
    if ((c == '*' || c == '_' || c == '~' || c == '`') && i + 1 < s.size() && s[i + 1] != ' ' && s[i + 1] != c) {
      const std::size_t close = s.find(c, i + 1);
      // Only the nearest closing marker counts. In "*a *b*" it follows a space, so the first star
      // stays as text and the second opens a new pair, giving "*a b" with b in bold.
      if (close != std::string_view::npos && close > i + 1 && s[close - 1] != ' ' && s.substr(i + 1, close - i - 1).find('\n') == std::string_view::npos) {
        // Measured in the output, where earlier markers are already gone: "*hi* x" becomes "hi x"
        // with bold on bytes 0 to 2.
        const std::size_t start = out.size();
        out.append(s.substr(i + 1, close - i - 1));
        PangoAttribute* a = c == '*'   ? pango_attr_weight_new(PANGO_WEIGHT_BOLD)
                            : c == '_' ? pango_attr_style_new(PANGO_STYLE_ITALIC)
                            : c == '~' ? pango_attr_strikethrough_new(TRUE)
                                       : pango_attr_family_new(kAppMonospaceFont);
        addAttr(attrs, a, start, out.size());
        i = close + 1;
        continue;
      }
    }
    // Copying byte by byte keeps UTF-8 intact, as the ASCII markers cannot occur inside a
    // multi-byte character.
    out.push_back(c);
    ++i;
  }
}

}  // namespace

// Built on the first call and kept for the life of the process; callers borrow it and must not
// unref it.
PangoContext* bubblePangoContext() {
  static PangoContext* ctx = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    // Without metric hinting, glyph advances are not rounded to whole pixels.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    pango_cairo_context_set_resolution(c, 96);
    return c;
  }();
  return ctx;
}

BuiltText buildPlainText(const std::string& text, const TextSpec& spec) {
  PangoLayout* l = newLayout(spec);
  pango_layout_set_text(l, text.c_str(), static_cast<int>(text.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  setAttributes(l, attrs, spec);
  // The layout holds its own reference to the list, so the builder drops its own.
  pango_attr_list_unref(attrs);
  return finish(l);
}

// Returns the URL itself if it fits on two lines at maxWidth, else the longest prefix found that
// does so with an ellipsis added. A width that is not positive means no limit.
std::string shortenUrlForDisplay(const std::string& url, const std::string& fontDescription, double maxWidth) {
  if (!(maxWidth > 0)) return url;
  PangoLayout* l = pango_layout_new(bubblePangoContext());
  PangoFontDescription* d = pango_font_description_from_string(fontDescription.c_str());
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  pango_layout_set_width(l, static_cast<int>(maxWidth * PANGO_SCALE));
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  auto fits = [&](const std::string& s) {
    pango_layout_set_text(l, s.c_str(), static_cast<int>(s.size()));
    return pango_layout_get_line_count(l) <= 2;
  };
  std::string best = url;
  if (!fits(url)) {
    // Character boundaries of the UTF-8 text.
    std::vector<std::size_t> bounds;
    // UTF-8 continuation bytes look like 10xxxxxx; skipping them leaves the starts of characters,
    // so a cut never splits one. The end of the string is added as the last bound.
    for (std::size_t i = 0; i < url.size(); ++i)
      if ((static_cast<unsigned char>(url[i]) & 0xC0) != 0x80) bounds.push_back(i);
    bounds.push_back(url.size());
    const int n = static_cast<int>(bounds.size()) - 1;
    auto prefix = [&](int chars) { return url.substr(0, bounds[std::min(chars, n)]) + "…"; };
    // The fallback of twelve characters, kept even when it takes more than two lines itself.
    best = prefix(std::min(12, n));
    int lo = 12, hi = n;
    // Binary search over the prefix length. With 40 characters of which 20 fit, mid goes 26, 18,
    // 22, 20, 21 and best ends at 20. It relies on a longer prefix not taking fewer lines.
    while (hi >= lo) {
      const int mid = (lo + hi) / 2;
      const std::string candidate = prefix(mid);
      if (fits(candidate)) best = candidate, lo = mid + 1;
      else hi = mid - 1;
    }
  }
  g_object_unref(l);
  return best;
}

namespace {

// A message text, or (without a link colour) a quote's preview: links stay plain there, the
// composer's placeholder characters count as their emoji, and emoji are stills.
BuiltText buildRichText(const std::string& text, const TextSpec& spec, std::optional<Argb> linkColour) {
  PangoLayout* l = newLayout(spec);
  PangoAttrList* attrs = pango_attr_list_new();
  std::string out;
  std::vector<TextLink> links;
  PangoFontDescription* d = fontFor(spec);
  char* desc = pango_font_description_to_string(d);
  const std::string fontDesc = desc;
  g_free(desc);
  // An inline emoji's box is centred on the line: on the middle between ascent and descent.
  PangoFontMetrics* metrics = pango_context_get_metrics(bubblePangoContext(), d, nullptr);
  // Height of the line's middle above the baseline. With an ascent of 14 px and a descent of 4 px
  // it is 5 px, so a 20 px box reaches from 15 px above the baseline to 5 px below it.
  const int middle = (pango_font_metrics_get_ascent(metrics) - pango_font_metrics_get_descent(metrics)) / 2;
  pango_font_metrics_unref(metrics);
  pango_font_description_free(d);
  // The missing link colour is what marks a preview, so the link branch below, which dereferences
  // the colour, runs only when there is one.
  const bool preview = !linkColour;
  std::vector<InlineEmoji> emojis;
  const std::string textHash = std::to_string(std::hash<std::string>{}(text));
  auto addEmoji = [&](const std::string& id, std::size_t at) {
    const std::size_t start = out.size();
    out += "\xEF\xBF\xBC";  // U+FFFC, the object the shape stands for
    const int side = static_cast<int>(kInlineEmojiSize * PANGO_SCALE);
    PangoRectangle box{0, -middle - side / 2, static_cast<int>(kInlineEmojiBox * PANGO_SCALE), side};
    addAttr(attrs, pango_attr_shape_new(&box, &box), start, out.size());
    emojis.push_back({id, "inline-" + id + "-" + textHash + "-" + std::to_string(at), static_cast<int>(start), preview});
  };
  // A preview's plain run: placeholder characters are emoji, the rest is formatted text.
  auto addPlain = [&](const std::string& run) {
    if (!preview || !EmojiCatalog::textHasComposerPlaceholders(run)) {
      appendFormatted(out, attrs, run);
      return;
    }
    std::size_t from = 0;
    for (std::size_t i = 0; i < run.size();) {
      const std::size_t n = utf8CharAt(run, i).length;
      // The text before an emoji is formatted on its own, so a marker pair cannot reach across
      // one: its two markers stay literal.
      if (auto id = EmojiCatalog::idFromComposerPlaceholder(std::string_view(run).substr(i, n)); id && n == 3) {
        appendFormatted(out, attrs, std::string_view(run).substr(from, i - from));
        addEmoji(*id, i);
        from = i + n;
      }
      i += n;
    }
    appendFormatted(out, attrs, std::string_view(run).substr(from));
  };
  for (const auto& run : splitMessageText(text)) {
    if (run.kind == TextRun::plain) {
      addPlain(run.text);
    } else if (run.kind == TextRun::emojiToken) {
      addEmoji(run.text, run.at);
    } else if (preview) {
      addPlain(run.text);
    } else {
      const std::string label = shortenUrlForDisplay(run.text, fontDesc, spec.maxWidth);
      const std::size_t start = out.size();
      out += label;
      addAttr(attrs, colourAttr(*linkColour), start, out.size());
      addAttr(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, out.size());
      const Argb under = withOpacity(*linkColour, 0.7);
      addAttr(attrs,
              pango_attr_underline_color_new(static_cast<guint16>(((under >> 16) & 0xFF) * 257),
                                             static_cast<guint16>(((under >> 8) & 0xFF) * 257),
                                             static_cast<guint16>((under & 0xFF) * 257)),
              start, out.size());
      // Keeps the full URL beside the byte range of the label, which may be shortened.
      links.push_back({run.text, static_cast<int>(start), static_cast<int>(out.size())});
    }
  }
  pango_layout_set_text(l, out.c_str(), static_cast<int>(out.size()));
  setAttributes(l, attrs, spec);
  pango_attr_list_unref(attrs);
  BuiltText built = finish(l);
  built.links = std::move(links);
  built.emojis = std::move(emojis);
  return built;
}

}  // namespace

BuiltText buildMessageText(const std::string& text, const TextSpec& spec, Argb linkColour) {
  return buildRichText(text, spec, linkColour);
}

BuiltText buildPreviewText(const std::string& text, const TextSpec& spec) {
  if (!EmojiCatalog::containsToken(text) && !EmojiCatalog::textHasComposerPlaceholders(text)) return buildPlainText(text, spec);
  return buildRichText(text, spec, std::nullopt);
}

BuiltText buildColouredText(const std::vector<ColouredSpan>& spans, const TextSpec& spec) {
  PangoLayout* l = newLayout(spec);
  PangoAttrList* attrs = pango_attr_list_new();
  std::string out;
  for (const auto& s : spans) {
    const std::size_t start = out.size();
    out += s.text;
    // An empty span adds no text, so it gets no attributes.
    if (out.size() == start) continue;
    addAttr(attrs, colourAttr(s.colour), start, out.size());
    // Pango's foreground colour has no alpha, so the opacity goes in as an attribute of its own.
    addAttr(attrs, alphaAttr(s.colour), start, out.size());
    addAttr(attrs, pango_attr_weight_new(static_cast<PangoWeight>(s.weight)), start, out.size());
    if (s.italic) addAttr(attrs, pango_attr_style_new(PANGO_STYLE_ITALIC), start, out.size());
  }
  pango_layout_set_text(l, out.c_str(), static_cast<int>(out.size()));
  setAttributes(l, attrs, spec);
  pango_attr_list_unref(attrs);
  return finish(l);
}

// Gives one rectangle for each line the range touches, and none for an empty range. With lines at
// bytes 0 to 10 and 10 to 20, the range 5 to 15 yields 5 to 10 and 10 to 15.
std::vector<BubbleRect> textRangeRects(PangoLayout* layout, int start, int end, double x, double y) {
  std::vector<BubbleRect> rects;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    const int ls = line->start_index, le = line->start_index + line->length;
    const int a = std::max(start, ls), b = std::min(end, le);
    if (a < b) {
      int xa = 0, xb = 0;
      pango_layout_line_index_to_x(line, a, FALSE, &xa);
      pango_layout_line_index_to_x(line, b, FALSE, &xb);
      PangoRectangle lr;
      pango_layout_iter_get_line_extents(it, nullptr, &lr);
      // In right-to-left text the end lies left of the start, hence the smaller x and the absolute
      // width.
      rects.push_back({x + std::min(xa, xb) / double(PANGO_SCALE), y + lr.y / double(PANGO_SCALE),
                       std::abs(xb - xa) / double(PANGO_SCALE), lr.height / double(PANGO_SCALE)});
    }
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return rects;
}

}  // namespace vantrel
