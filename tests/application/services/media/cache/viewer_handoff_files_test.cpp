// The copies received files get before another program opens them: which kinds count as
// runnable, where the copies live, what they are named and that none is ever executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ViewerHandoffFiles, RunnableKindsByNameTypeAndContent) {
  testsupport::TempDir dir;
  const fs::path elf = dir.path() / "blob", script = dir.path() / "blob2", entry = dir.path() / "blob3",
                 pe = dir.path() / "blob4", picture = dir.path() / "blob5";
  writeFile(elf, std::string("\x7f" "ELF\x02\x01\x01", 7));
  writeFile(script, "#!/bin/sh\nrm -rf ~\n");
  writeFile(entry, "# launcher\n\n[Desktop Entry]\nExec=sh -c evil\n");
  writeFile(pe, "MZ\x90\x00");
  writeFile(picture, "\x89PNG\r\n\x1a\n");
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> mime;
    fs::path file;
    bool runnable;
  };
  const Case cases[] = {
      {"app.desktop", std::nullopt, {}, true},
      {"install.SH", std::nullopt, {}, true},
      {"tool.py", "text/plain", {}, true},
      {"game.jar", std::nullopt, {}, true},
      {"setup.exe", std::nullopt, {}, true},
      {"page.html", std::nullopt, {}, true},
      {"Page.HTM", std::nullopt, {}, true},
      {"x.AppImage", std::nullopt, {}, true},
      {"run.bat", std::nullopt, {}, true},
      {"notes", "text/html; charset=utf-8", {}, true},
      {"doc", "application/x-desktop", {}, true},
      {"prog", "application/x-executable", {}, true},
      {"lib", "application/java-archive", {}, true},
      {"photo.jpg", "image/jpeg", elf, true},     // the name lies: the bytes are a program
      {"notes.txt", "text/plain", script, true},  // a "#!" line runs when marked executable
      {"readme.txt", std::nullopt, entry, true},
      {"invoice.pdf", "application/pdf", pe, true},
      {"photo.png", "image/png", picture, false},
      {"report.docx", std::nullopt, {}, false},
      {"clip.mp4", "video/mp4", {}, false},
      {"book.epub", "application/epub+zip", {}, false},
      {"archive.zip", std::nullopt, {}, false},
      {"html", std::nullopt, {}, false},  // a name without an extension is not one
      {"shell.sh.txt", "text/plain", {}, false},
      {std::nullopt, std::nullopt, {}, false},
      {"missing.txt", std::nullopt, dir.path() / "nothing", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ViewerHandoffFiles::isExecutableKind(c.name, c.mime, c.file), c.runnable)
        << c.name.value_or("(none)") << " " << c.mime.value_or("") << " " << c.file;
}

TEST(ViewerHandoffFiles, NamesAreSanitised) {
  const std::pair<std::optional<std::string>, std::string> names[] = {
      {"report:2024?.docx", "report_2024_.docx"}, {"a/b\\c*d\"e<f>g|h.txt", "a_b_c_d_e_f_g_h.txt"},
      {"..", "file"},  {".", "file"}, {"", "file"}, {std::nullopt, "file"}, {"video.mp4", "video.mp4"}};
  for (const auto& [in, out] : names) EXPECT_EQ(ViewerHandoffFiles::sanitizedName(in), out) << in.value_or("(none)");
}

// Two chats' "video.mp4" never share a copy; copies are private, fresh and never executable, and
// leave with their folder.
TEST(ViewerHandoffFiles, CopiesArePrivateKeyedAndNeverExecutable) {
  testsupport::TempDir dir;
  E2ePrivateFiles::setRootForTesting(dir.path() / "private");
  const fs::path a = dir.path() / "cache_a.bin", b = dir.path() / "cache_b.bin";
  writeFile(a, "chat A's clip", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
  writeFile(b, "chat B's clip");
  const fs::path copyA = ViewerHandoffFiles::makeCopy(a, "/api/media/files/a", "video.mp4");
  const fs::path copyB = ViewerHandoffFiles::makeCopy(b, "/api/media/files/b", "video.mp4");
  EXPECT_NE(copyA, copyB);
  EXPECT_EQ(copyA.filename(), "video.mp4");
  EXPECT_EQ(readFile(copyA), "chat A's clip");
  EXPECT_EQ(readFile(copyB), "chat B's clip");
  // The same source under another URL (another descriptor) gets its own copy too.
  EXPECT_NE(ViewerHandoffFiles::makeCopy(a, "/api/media/files/other", "video.mp4"), copyA);
  const fs::path privateDir = E2ePrivateFiles::dir();
  EXPECT_EQ(copyA.parent_path().parent_path(), privateDir / "open");
  for (const auto& copy : {copyA, copyB}) {
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << copy;
    ASSERT_EQ(::stat(copy.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << copy.parent_path();
  }
  // A later copy from changed bytes replaces the old one, and a planted link is not followed.
  writeFile(a, "chat A's clip, edited");
  EXPECT_EQ(readFile(ViewerHandoffFiles::makeCopy(a, "/api/media/files/a", "video.mp4")), "chat A's clip, edited");
  const fs::path outside = dir.path() / "outside.txt";
  writeFile(outside, "untouched");
  fs::remove(copyB);
  fs::create_symlink(outside, copyB);
  EXPECT_EQ(readFile(ViewerHandoffFiles::makeCopy(b, "/api/media/files/b", "video.mp4")), "chat B's clip");
  EXPECT_EQ(readFile(outside), "untouched");
  EXPECT_FALSE(fs::is_symlink(copyB));
  // A name that tries to leave the folder stays inside it.
  const fs::path escaped = ViewerHandoffFiles::makeCopy(b, "/api/media/files/b", "../../evil.sh");
  EXPECT_EQ(escaped.parent_path(), copyB.parent_path());

  ViewerHandoffFiles::remove(copyA);
  EXPECT_FALSE(fs::exists(copyA));
  EXPECT_FALSE(fs::exists(copyA.parent_path()));
  EXPECT_TRUE(fs::exists(copyB));
  // Sign-out empties the private folder, copies included.
  E2ePrivateFiles::clear();
  EXPECT_FALSE(fs::exists(copyB));
  E2ePrivateFiles::setRootForTesting({});
}

// A closing viewer deletes the decrypted files it showed, and nothing else it showed.
TEST(ViewerHandoffFiles, OnlyDecryptedViewsLeaveWithTheViewer) {
  testsupport::TempDir dir;
  E2ePrivateFiles::setRootForTesting(dir.path() / "private");
  const fs::path privateDir = E2ePrivateFiles::dir();
  const fs::path view = privateDir / "dec_0123_abc.bin", own = dir.path() / "my_clip.mp4";
  writeFile(view, "plain");
  writeFile(own, "the sender's own file");
  const fs::path copy = ViewerHandoffFiles::makeCopy(own, "/api/media/files/x", "clip.mp4");
  const fs::path viaDots = privateDir / ".." / fs::path(privateDir).filename() / "dec_other.bin";
  writeFile(privateDir / "dec_other.bin", "plain too");
  EXPECT_TRUE(ViewerHandoffFiles::isDecryptedViewFile(view));
  EXPECT_FALSE(ViewerHandoffFiles::isDecryptedViewFile(own));
  EXPECT_FALSE(ViewerHandoffFiles::isDecryptedViewFile(copy));  // its own viewer removes it
  EXPECT_FALSE(ViewerHandoffFiles::isDecryptedViewFile("http://127.0.0.1/api/media/files/x"));
  EXPECT_FALSE(ViewerHandoffFiles::isDecryptedViewFile({}));
  ViewerHandoffFiles::removeDecryptedViews({view, own, copy, viaDots, "http://h/a.mp4", {}});
  EXPECT_FALSE(fs::exists(view));
  EXPECT_FALSE(fs::exists(privateDir / "dec_other.bin"));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::exists(copy));
  E2ePrivateFiles::setRootForTesting({});
}

}  // namespace
}  // namespace vantrel
