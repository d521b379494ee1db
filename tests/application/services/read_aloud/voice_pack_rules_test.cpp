// The voice catalog's choices, the installed check's file layout, and the unpacker's path guard.
#include <gtest/gtest.h>

#include <fstream>

#include "application/core/read_aloud/voice_pack_catalog.h"
#include "application/services/read_aloud/voice_pack_extract.h"
#include "application/services/read_aloud/voice_pack_service.h"
#include "tests/support/test_env.h"

namespace {

using vantrel::PiperVoiceGender;
namespace Catalog = vantrel::ReadAloudVoiceCatalog;
namespace fs = std::filesystem;

// The language part is matched without regard to case, and a language without packs falls to
// English, where the gender still picks the voice: "de-DE" with female gives amy. The tag is split
// at a hyphen only, so "hu_HU" does not count as Hungarian and male gives lessac, not imre.
TEST(VoicePackRulesTest, ResolvesThePackByLanguagePartAndGender) {
  struct Case {
    std::string tag;
    PiperVoiceGender gender;
    std::string id;
  };
  for (const auto& c : std::vector<Case>{{"hu-HU", PiperVoiceGender::male, "vits-piper-hu_HU-imre-medium"},
                                         {"HU-hu", PiperVoiceGender::female, "vits-piper-hu_HU-berta-medium"},
                                         {"en-US", PiperVoiceGender::female, "vits-piper-en_US-amy-medium"},
                                         {"de-DE", PiperVoiceGender::female, "vits-piper-en_US-amy-medium"},
                                         {"", PiperVoiceGender::female, "vits-piper-en_US-amy-medium"},
                                         {"hu_HU", PiperVoiceGender::male, "vits-piper-en_US-lessac-medium"}})
    EXPECT_EQ(Catalog::resolve(c.tag, c.gender).id, c.id) << c.tag;
}

// Here a missing voice gives null where resolve() would fall to English: with only amy installed,
// a Hungarian text gets no pack, so it isn't read by an English voice.
TEST(VoicePackRulesTest, InstalledPackFallsBackToTheOtherGenderOfTheLanguageOnly) {
  // The inner lambda holds its own copy of the id, so the predicate stays valid after the argument
  // is gone.
  const auto only = [](std::string installed) { return [installed](const std::string& id) { return id == installed; }; };
  const auto* berta = Catalog::resolveInstalledPack("hu-HU", PiperVoiceGender::male, only("vits-piper-hu_HU-berta-medium"));
  ASSERT_NE(berta, nullptr);
  EXPECT_EQ(berta->id, "vits-piper-hu_HU-berta-medium");
  EXPECT_EQ(Catalog::resolveInstalledPack("hu-HU", PiperVoiceGender::male, only("vits-piper-en_US-amy-medium")), nullptr);
}

TEST(VoicePackRulesTest, SenderGenderComesFromTheExactProfileValue) {
  using Catalog::resolvePiperGenderForSender;
  // Arguments in order: the fallback gender, the reader's own id and gender, then the sender's id
  // and profile gender. "Male" with a capital is no match and gives the fallback. When both ids
  // are "me", the own gender "female" wins over the profile's "male".
  EXPECT_EQ(resolvePiperGenderForSender(PiperVoiceGender::female, "me", std::nullopt, "bob", "male"), PiperVoiceGender::male);
  EXPECT_EQ(resolvePiperGenderForSender(PiperVoiceGender::female, "me", std::nullopt, "bob", "Male"), PiperVoiceGender::female);
  EXPECT_EQ(resolvePiperGenderForSender(PiperVoiceGender::male, "me", std::nullopt, "bob", std::nullopt), PiperVoiceGender::male);
  EXPECT_EQ(resolvePiperGenderForSender(PiperVoiceGender::male, "me", "female", "me", "male"), PiperVoiceGender::female);
}

TEST(VoicePackRulesTest, PackFilesAreFoundInOneSubfolderWhateverTheExtensionCase) {
  testsupport::TempDir dir;
  const fs::path sub = dir.path() / "voice" / "inner";
  // The files sit two levels below the folder that is searched.
  fs::create_directories(sub / "espeak-ng-data");
  std::ofstream(sub / "model.ONNX") << "m";
  EXPECT_EQ(vantrel::findVoicePackFiles(dir.path()), std::nullopt);  // no tokens.txt yet
  std::ofstream(sub / "tokens.txt") << "t";
  const auto paths = vantrel::findVoicePackFiles(dir.path());
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->modelPath, sub / "model.ONNX");
  EXPECT_EQ(paths->tokensPath, sub / "tokens.txt");
  EXPECT_EQ(paths->dataDir, sub / "espeak-ng-data");
}

TEST(VoicePackRulesTest, EntryNamesThatLeaveThePackFolderHaveNoTarget) {
  const fs::path dest = "/data/voices/pack";
  // "a/../../x" starts inside and climbs out; "", "." and "a/.." come down to the pack folder
  // itself, which is no file to write.
  for (const char* bad : {"../x", "/etc/x", "a/../../x", "", ".", "a/.."})
    EXPECT_EQ(vantrel::voicePackEntryTarget(dest, bad), std::nullopt) << bad;
  // Dots that stay inside are folded away, not refused.
  EXPECT_EQ(vantrel::voicePackEntryTarget(dest, "a/./b/../c.onnx"), dest / "a/c.onnx");
}

TEST(VoicePackRulesTest, OnlyHttpsOrLoopbackHttpServesPacks) {
  // Plain http passes for the loopback address, port included, which is how a local server can
  // serve packs.
  EXPECT_TRUE(vantrel::voicePackUrlAllowed("https://example.org/p.tar.bz2"));
  EXPECT_TRUE(vantrel::voicePackUrlAllowed("http://127.0.0.1:8080/p.tar.bz2"));
  EXPECT_FALSE(vantrel::voicePackUrlAllowed("http://example.org/p.tar.bz2"));
  EXPECT_FALSE(vantrel::voicePackUrlAllowed("file:///etc/passwd"));
}

}  // namespace
