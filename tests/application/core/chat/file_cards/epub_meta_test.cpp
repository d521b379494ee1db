#include "application/core/chat/file_cards/epub_meta.h"

#include <gtest/gtest.h>

#include "tests/application/core/chat/file_cards/zip_fixture.h"

namespace vantrel {
namespace {

using testsupport::makeZip;

std::string container(const std::string& path) {
  return "<container><rootfiles><rootfile full-path=\"" + path + "\"/></rootfiles></container>";
}

std::string opf(const std::string& metadata) { return "<package><metadata>" + metadata + "</metadata></package>"; }

TEST(EpubMeta, ReadsTheMainTitleAndTheAuthor) {
  const auto book = makeZip({
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml", container("OEBPS/My%20Book.opf")},
      {"OEBPS/My Book.opf",
       opf("<dc:title title-type=\"subtitle\">A subtitle</dc:title><dc:title>Main <![CDATA[<i>Title</i> &amp;amp; more]]></dc:title>"
           "<dc:creator role=\"edt\">Ed Itor</dc:creator><dc:creator opf:role='aut'> Jane   Author </dc:creator>")},
  });
  const auto meta = parseEpubChatMeta(book);
  EXPECT_EQ(meta.title, "Main Title & more");
  EXPECT_EQ(meta.author, "Jane Author");
}

TEST(EpubMeta, FindsAnOpfWithoutContainerAndTakesTheFirstCreator) {
  const auto book = makeZip({{"content\\Book.OPF", opf("<title>T</title><creator>First</creator><creator>Second</creator>")}});
  const auto meta = parseEpubChatMeta(book);
  EXPECT_EQ(meta.title, "T");
  EXPECT_EQ(meta.author, "First");
}

TEST(EpubMeta, UntrustedArchivesGiveNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a zip", "PK but not really"},
      {"over 32 MiB", std::string(kEpubMaxFileBytes + 1, 'x')},
      // Past 2 MiB once decompressed, although it compresses to a few kilobytes.
      {"oversized document", makeZip({{"META-INF/container.xml", container("big.opf")},
                                      {"big.opf", opf("<title>Big</title>") + std::string(kEpubMaxDocumentBytes, ' ')}})},
      {"traversal names", makeZip({{"../outside.opf", opf("<title>Outside</title>")},
                                   {"/abs/root.opf", opf("<title>Root</title>")}})},
      {"container pointing out", makeZip({{"META-INF/container.xml", container("../x.opf")},
                                          {"../x.opf", opf("<title>X</title>")}})},
      {"empty document", makeZip({{"a.opf", ""}})},
  };
  for (const auto& c : cases) EXPECT_EQ(parseEpubChatMeta(c.bytes), EpubChatMeta{}) << c.what;
}

TEST(EpubMeta, DecodesElementText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a \n\t b ", "a b"},
      {"&#x41;&#66;&#0;&#x0;", "AB&#0;&#x0;"},
      {"&amp;lt;b&amp;gt; &quot;q&quot; &apos;s&#39;&nbsp;x", "<b> \"q\" 's' x"},
      {"&#x110000;", "&#x110000;"},
      {"<![CDATA[x < y]]>", "x < y"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeEpubXmlText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vantrel
