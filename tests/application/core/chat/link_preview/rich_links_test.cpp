/*
 * Checks the pure text and data helpers behind rich links, with no server or client involved. Ids
 * are extracted from message text, links are stripped from it, and two previews of one video are
 * compared by richness. Most checks are tables or single calls whose inputs sit just on either
 * side of a rule.
 */
#include "application/core/chat/link_preview/rich_links.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/zorvik_bang_code.h"

namespace vantrel {
namespace {

// An id is exactly eleven characters: ten give nothing, and of twelve the first eleven are taken.
// Repeated ids are listed once.
TEST(RichLinks, YoutubeIds) {
  struct Case {
    std::string text;
    std::vector<std::string> ids;
  } cases[] = {
      {"https://www.youtube.com/watch?feature=x&v=dQw4w9WgXcQ", {"dQw4w9WgXcQ"}},
      {"https://youtube.com/watch?v=short12345", {}},  // ten id characters
      {"https://youtu.be/dQw4w9WgXcQx", {"dQw4w9WgXcQ"}},
      {"HTTPS://WWW.YOUTUBE.COM/shorts/AbCdEfGhIjK", {"AbCdEfGhIjK"}},
      {"https://youtube.com/embed/dQw4w9WgXcQ and https://youtu.be/dQw4w9WgXcQ", {"dQw4w9WgXcQ"}},
      {"https://youtube.com/live/a_b-c_d-e_f?t=1", {"a_b-c_d-e_f"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractYoutubeIds(c.text), c.ids) << c.text;
  // The query goes with the link, and the spaces left around it shrink to one.
  EXPECT_EQ(stripYoutubeLinks("one  https://youtu.be/dQw4w9WgXcQ?t=3  two"), "one two");
}

TEST(RichLinks, ImdbIds) {
  EXPECT_EQ(extractImdbIds("https://www.imdb.com/title/TT0111161/ https://imdb.com/title/tt0111161"),
            std::vector<std::string>{"tt0111161"});
  // Six digits after tt are too few.
  EXPECT_TRUE(extractImdbIds("https://imdb.com/title/tt011116/").empty());
  EXPECT_EQ(stripImdbLinks("a https://imdb.com/title/tt0111161/ b"), "a b");
  EXPECT_EQ(imdbUrl("tt0111161"), "https://www.imdb.com/title/tt0111161/");
}

TEST(RichLinks, RicherYoutubePreview) {
  YoutubePreview titleOnly;
  titleOnly.videoId = "x";
  titleOnly.title = "A title";
  YoutubePreview counted;
  counted.videoId = "x";
  counted.viewCount = "12";
  EXPECT_EQ(pickRicherYoutubePreview(titleOnly, counted)->viewCount, "12");
  YoutubePreview other = titleOnly;
  other.title = "Other";
  // On equal richness the first argument wins.
  EXPECT_EQ(pickRicherYoutubePreview(titleOnly, other)->title, "A title");
  EXPECT_EQ(youtubePreviewRichness(fallbackYoutubePreview("x")), 1);
  EXPECT_EQ(youtubePreviewFromResponse(nlohmann::json("x")), std::nullopt);
}

// A code is "!" and seven ASCII letters or digits, with outer whitespace ignored. The last case
// has seven bytes after the mark, but two of them form one accented letter.
TEST(RichLinks, ZorvikBangCodes) {
  struct Case {
    std::string text;
    std::optional<std::string> id;
  } cases[] = {
      {"  !Ab3dE9x \n", "Ab3dE9x"}, {"!Ab3dE9", std::nullopt}, {"!Ab3dE9xy", std::nullopt},
      {"!Ab3-E9x", std::nullopt},  {"Ab3dE9xx", std::nullopt}, {"!\xC3\xA1" "b3dE9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(zorvikBangCodeId(c.text), c.id) << c.text;
}

}  // namespace
}  // namespace vantrel
