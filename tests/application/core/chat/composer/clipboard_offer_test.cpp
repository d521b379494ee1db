/*
 * Checks which clipboard text is offered as a link, how long the offer stays, and how the notifier
 * applies this over time. The link and time rules are plain functions that get their input as
 * arguments. The notifier tests drive a fake clock instead and read the offer back through a
 * provider container, passing with each offer a key that identifies the clipboard content.
 */
#include <gtest/gtest.h>

#include "application/core/chat/composer/clipboard_offer.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

TEST(ClipboardOfferRules, WholeLink) {
  using O = std::optional<std::string>;
  // Outer spaces and trailing punctuation are dropped, and the case of the host is kept. A
  // two-part name with a file extension, like notes.txt, is refused, but a further label in front
  // makes it a host.
  const std::vector<std::pair<std::string, O>> cases = {
      {"example.com/path?q=1", O("example.com/path?q=1")},
      {"  https://Example.org/a).", O("https://Example.org/a")},
      {"www.example.co.uk", O("www.example.co.uk")},
      {"two words.com", std::nullopt},
      {"me@example.com", std::nullopt},
      {"localhost", std::nullopt},
      {"192.168.1.1", std::nullopt},
      {"notes.txt", std::nullopt},
      {"cdn.notes.txt", O("cdn.notes.txt")},
      {"readme.java", std::nullopt},
      {"", std::nullopt},
      {"...", std::nullopt},
      {"-bad.com", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(clipboardUrlIfWhole(text), want) << text;
  EXPECT_TRUE(clipboardPathIsImage("/tmp/A.JPEG"));
  EXPECT_FALSE(clipboardPathIsImage("/tmp/a.pdf"));
}

TEST(ClipboardOfferRules, HideAt) {
  const ClipboardTime t0{};
  // The chip hides at the earlier of 60 s after it was shown and 20 s after use. Use at 10 s gives
  // 30 s; use at 50 s would give 70 s, so the 60 s limit holds.
  EXPECT_EQ(clipboardChipHideAt(t0, std::nullopt), t0 + 60s);
  EXPECT_EQ(clipboardChipHideAt(t0, t0 + 10s), t0 + 30s);
  EXPECT_EQ(clipboardChipHideAt(t0, t0 + 50s), t0 + 60s);
  EXPECT_FALSE(clipboardChipShouldHide(t0, t0 + 59s, std::nullopt));
  // The hide time itself already counts as hidden.
  EXPECT_TRUE(clipboardChipShouldHide(t0, t0 + 60s, std::nullopt));
}

class ClipboardOfferNotifierTest : public ::testing::Test {
 protected:
  // Declared before the container so that it is in place before the notifier is created and is
  // removed only after the container is gone.
  platform::ScopedFakeClock clock_;
  platform::state::ProviderContainer container_;
  ComposerClipboardPeekNotifier& peek() { return platform::state::notifierOf(container_, composerClipboardPeekProvider); }
  ComposerClipboardOffer offer() { return container_.read(composerClipboardPeekProvider); }
};

TEST_F(ClipboardOfferNotifierTest, OfferedForSixtySecondsThenWithdrawnUntilTheClipboardChanges) {
  const auto link = ComposerClipboardOffer::link("example.com");
  peek().applyOffer(link, "text:example.com");
  EXPECT_EQ(offer(), link);
  clock_.advance(30s);
  peek().applyOffer(link, "text:example.com");  // a later refresh does not restart the time
  clock_.advance(29s);
  EXPECT_EQ(offer(), link);
  clock_.advance(1s);
  EXPECT_EQ(offer().kind, ComposerClipboardKind::none);
  // The key of the withdrawn offer is remembered, so the same content is not offered again.
  peek().applyOffer(link, "text:example.com");
  EXPECT_EQ(offer().kind, ComposerClipboardKind::none);
  // Other content, then the withdrawn one again: still the last withdrawn.
  peek().applyOffer({}, "text:hello");
  peek().applyOffer(link, "text:example.com");
  EXPECT_EQ(offer().kind, ComposerClipboardKind::none);
  peek().applyOffer(ComposerClipboardOffer::image(), "img:/tmp/a.png");
  EXPECT_EQ(offer().kind, ComposerClipboardKind::image);
}

TEST_F(ClipboardOfferNotifierTest, UseShortensToTwentySecondsNeverBeyondSixty) {
  const auto link = ComposerClipboardOffer::link("a.io");
  peek().applyOffer(link, "text:a.io");
  clock_.advance(5s);
  peek().markUsed();
  clock_.advance(19s);
  // Used at 5 s, the offer is due to go at 25 s, and this is 24 s.
  EXPECT_EQ(offer(), link);
  clock_.advance(1s);
  EXPECT_EQ(offer().kind, ComposerClipboardKind::none);

  const auto other = ComposerClipboardOffer::link("b.io");
  peek().applyOffer(other, "text:b.io");
  clock_.advance(50s);
  // Use at 50 s must not extend the offer: it still goes at 60 s.
  peek().markUsed();
  clock_.advance(10s);
  EXPECT_EQ(offer().kind, ComposerClipboardKind::none);
}

}  // namespace
}  // namespace vantrel
