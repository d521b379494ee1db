#include "application/core/chat/previews/preview_text.h"

#include <gtest/gtest.h>

namespace {

using vantrel::collapsePreviewSpace;
using vantrel::cutToUtf16Units;
using vantrel::previewTrim;

TEST(PreviewText, TrimAndCollapseTreatUnicodeWhiteSpaceAsSpace) {
  // No-break space, ideographic space, line separator, byte-order mark.
  EXPECT_EQ(previewTrim("\u00A0\u3000 hi there\u2028\uFEFF\n"), "hi there");
  EXPECT_EQ(previewTrim(" \t\u00A0 "), "");
  EXPECT_EQ(previewTrim(""), "");
  EXPECT_EQ(collapsePreviewSpace("a\n\n  b\u00A0\tc "), "a b c ");
  // A lone continuation byte is kept as text, never skipped past the end.
  EXPECT_EQ(previewTrim(" \x80 "), "\x80");
}

TEST(PreviewText, CutCountsUtf16UnitsAndNeverSplitsAPair) {
  std::string a120(120, 'a');
  EXPECT_EQ(cutToUtf16Units(a120), a120);
  EXPECT_EQ(cutToUtf16Units(a120 + "b"), a120);
  // é is one unit (two UTF-8 bytes): 120 of them are kept whole.
  std::string e120;
  for (int i = 0; i < 120; ++i) e120 += "\u00E9";
  EXPECT_EQ(cutToUtf16Units(e120 + "x"), e120);
  // An emoji (a surrogate pair) whose first half would be unit 120 is dropped whole.
  std::string a119(119, 'a');
  EXPECT_EQ(cutToUtf16Units(a119 + "\U0001F600z"), a119);
  EXPECT_EQ(cutToUtf16Units(std::string(118, 'a') + "\U0001F600z"), std::string(118, 'a') + "\U0001F600");
}

}  // namespace
