// The kind of an explorer entry comes from its name's extension alone.
#include "application/core/media/file_explorer_kind.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Only the last extension is looked at, so archive.tar.gz is judged by gz and stays a plain file.
// The leading dot of .jpg starts a name, not an extension, which also gives a plain file.
TEST(FileExplorerKind, ByNameAndExtension) {
  using K = FileExplorerKind;
  const std::pair<const char*, K> cases[] = {
      {"Report.PDF", K::pdf}, {"archive.tar.gz", K::file}, {"notes.MD", K::txt}, {"layout.xsl", K::xml},
      {"sheet.xls", K::xls},  {".jpg", K::file},           {"README", K::file},  {"song.FLAC", K::audio},
      {"a.m4v", K::video},    {"x.docx", K::doc},          {"pic.avif", K::image}, {"app.apk", K::apk},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(fileExplorerKindFor(false, name), kind) << name;
  // The folder flag wins over the name: photos.jpg would otherwise be a picture.
  EXPECT_EQ(fileExplorerKindFor(true, "photos.jpg"), K::folder);
  // The extension may come with or without its dot, in either case.
  for (const char* e : {".PNG", "png", "PNG"}) EXPECT_EQ(fileExplorerKindForExtension(e), K::image) << e;
  EXPECT_EQ(fileExplorerKindStyle(K::pdf).tileRgb, 0xFFE8E4u);
  EXPECT_EQ(fileExplorerKindStyle(K::file).iconRgb, 0x6B6390u);
}

}  // namespace
}  // namespace vantrel
