/*
 * Checks small rules of the sticker picker: the text and copy made for a chosen size, and what an
 * answer in the label dialog leads to. These are plain functions without shared state, so no
 * fixture is needed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/emoji/picker_rules.h"

namespace vantrel {
namespace {

TEST(PickerRules, SizeLabelsAndCopies) {
  struct Case {
    double size;
    const char* label;
  };
  for (const auto& c : std::vector<Case>{{195.4, "195 px"}, {195.5, "196 px"}, {80, "80 px"}, {239.6, "240 px"}})
    EXPECT_EQ(stickerSizeLabel(c.size), c.label) << c.size;
  const StickerRef s{"birds", "owl.webp", "/api/stickers/files/birds/owl.webp", 200.0, "Owl"};
  // Only the size changes in the copy. It keeps the exact 195.4, while the label function above
  // would show it as 195 px.
  const StickerRef copy = stickerAtSize(s, 195.4);
  EXPECT_EQ(copy.packId, "birds");
  EXPECT_EQ(copy.file, "owl.webp");
  EXPECT_EQ(copy.url, s.url);
  EXPECT_EQ(copy.label, "Owl");
  EXPECT_DOUBLE_EQ(*copy.size, 195.4);  // unrounded
}

TEST(PickerRules, StickerLabelChanges) {
  using L = std::optional<std::string>;
  struct Case {
    L current, answer, save;
  };
  // No value and an empty string mean different things. As an answer, no value is a dismissed
  // dialog and "" an emptied field; as a result, no value means nothing to save and "" means
  // storing an empty label.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},  // dismissed
      {"sleepy", std::nullopt, std::nullopt},
      {"sleepy", "sleepy", std::nullopt},      // unchanged: no request
      {"sleepy", "", ""},                      // cleared (also "Clear", or only spaces trimmed)
      {std::nullopt, "", std::nullopt},        // spaces on an unlabelled sticker: nothing
      {std::nullopt, "bored", "bored"},
      {"sleepy", "sleepy, bored", "sleepy, bored"},
  };
  for (const auto& c : cases) EXPECT_EQ(stickerLabelChange(c.current, c.answer), c.save);
  // The flag chooses between English and Hungarian, including the quotation marks.
  EXPECT_EQ(stickerLabelSavedText("sleepy", false), "Saved \"sleepy\"");
  EXPECT_EQ(stickerLabelSavedText("sleepy", true), "Mentve: „sleepy”");
  EXPECT_EQ(stickerLabelSavedText("", false), "Label cleared");
  EXPECT_EQ(stickerLabelSavedText("", true), "Címke törölve");
}

}  // namespace
}  // namespace vantrel
