// The tests draw with the fonts of scripts/font-packages and no others: a font that another
// package put beside them (in the same folder or the user's font folder) is never seen, and the
// families the app names resolve to those packages' files.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "application/core/common/app_fonts.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Compares the font files that fontconfig offers and matches with the set of files the font
// packages own. packagedFontFiles() builds that set by asking dpkg about each package in the list,
// while listedFiles() and matchedFile() query a configuration that loadConfig() made, leaving the
// process's current one alone. The test plants a stray font in a scoped home, shows that the
// system's configuration sees it, then requires that the tests' configuration does not.
std::set<std::string> packagedFontFiles() {
  std::set<std::string> files;
  std::ifstream list(testsupport::sourceDir() / "scripts/font-packages");
  std::string package;
  while (std::getline(list, package)) {
    if (package.empty() || package[0] == '#') continue;
    // A package that is not installed just adds no files; the test itself rejects an empty set.
    FILE* p = popen(("dpkg-query -L " + package + " 2>/dev/null").c_str(), "r");
    if (!p) continue;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      std::string f(line);
      while (!f.empty() && (f.back() == '\n' || f.back() == '\r')) f.pop_back();
      // dpkg also lists folders and documents, so only font extensions are kept.
      const auto ext = fs::path(f).extension();
      if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") files.insert(f);
    }
    pclose(p);
  }
  return files;
}

// Every font file a configuration offers.
std::set<std::string> listedFiles(FcConfig* config) {
  std::set<std::string> files;
  FcPattern* all = FcPatternCreate();
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, nullptr);
  // An empty pattern matches every font, and the object set asks for the file path alone.
  FcFontSet* set = FcFontList(config, all, wanted);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) files.insert(reinterpret_cast<char*>(file));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(all);
  return files;
}

// Both substitutions must come before FcFontMatch(), as they apply the aliases and defaults. The
// match is the nearest font, so a result does not prove that the family exists. Without a match
// the answer is an empty string, which is in no package's list.
std::string matchedFile(FcConfig* config, const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string out;
  FcChar8* file = nullptr;
  // The string belongs to the pattern, so it is copied before the pattern is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return out;
}

// The caller owns the result and must destroy it; null means that the file did not load or the
// fonts could not be built.
FcConfig* loadConfig(const fs::path& file) {
  FcConfig* config = FcConfigCreate();
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

TEST(TestFonts, TheTestsSeeOnlyTheFontsOfTheAppsFontPackages) {
  const char* chosen = std::getenv("FONTCONFIG_FILE");
  ASSERT_NE(chosen, nullptr) << "the test program runs with the system's fonts";
  EXPECT_EQ(fs::path(chosen), testsupport::testFontsConfig());
  const auto packaged = packagedFontFiles();
  ASSERT_FALSE(packaged.empty()) << "scripts/install-deps installs the font packages";

  // A stray font in the user's font folder, as a package or a user could put there.
  testsupport::ScopedHome home;
  const fs::path stray = home.dataDir() / "fonts" / "StrayMono.ttf";
  fs::create_directories(stray.parent_path());
  // A copy of a packaged font under another path: only the path, not the family, can give it away.
  fs::copy_file(*packaged.begin(), stray);

  // The control: if this configuration missed the stray font too, its absence below would prove
  // nothing. It is loaded after the copy because the folders are scanned while loading.
  FcConfig* system = loadConfig("/etc/fonts/fonts.conf");
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(listedFiles(system).contains(stray.string())) << "the system's fonts include the stray one";
  FcConfigDestroy(system);

  FcConfig* config = loadConfig(testsupport::testFontsConfig());
  ASSERT_NE(config, nullptr) << testsupport::testFontsConfig();
  const auto files = listedFiles(config);
  // With no files at all the loop below would pass without checking anything.
  EXPECT_FALSE(files.empty());
  for (const auto& f : files) EXPECT_TRUE(packaged.contains(f)) << f << " is not a file of the font packages";
  EXPECT_FALSE(files.contains(stray.string()));
  for (const char* family : {vantrel::kAppTextFont, vantrel::kAppMonospaceFont, "Monospace", "Sans", "emoji"}) {
    const auto file = matchedFile(config, family);
    EXPECT_TRUE(packaged.contains(file)) << family << " resolves to " << file;
  }
  // Being packaged is not enough here, since a fallback from the same packages would pass; the
  // exact file names rule that out.
  EXPECT_EQ(fs::path(matchedFile(config, vantrel::kAppMonospaceFont)).filename(), "DejaVuSansMono.ttf");
  EXPECT_EQ(fs::path(matchedFile(config, vantrel::kAppTextFont)).filename(), "DejaVuSans.ttf");
  FcConfigDestroy(config);
}

}  // namespace
