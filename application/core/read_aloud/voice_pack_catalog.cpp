/*
 * Holds the table of downloadable voices and picks from it by language and gender. resolve gives
 * the ideal pack, resolveInstalledPack narrows that to what the caller's test reports as
 * installed, and findVoicePackFiles locates the files inside a pack's folder. Pointers and
 * references handed out lead into one static table, so they stay valid and must not be freed.
 */
#include "application/core/read_aloud/voice_pack_catalog.h"

#include <glib.h>

#include <algorithm>

namespace vantrel {

namespace fs = std::filesystem;

namespace ReadAloudVoiceCatalog {

const std::vector<ReadAloudVoicePackDef>& packs() {
  static const std::vector<ReadAloudVoicePackDef> list = {
      {"vits-piper-hu_HU-berta-medium", "hu", PiperVoiceGender::female, "vits-piper-hu_HU-berta-medium.tar.bz2", 65,
       "Berta (Hungarian, female)", "Berta (magyar, női)"},
      {"vits-piper-hu_HU-imre-medium", "hu", PiperVoiceGender::male, "vits-piper-hu_HU-imre-medium.tar.bz2", 65,
       "Imre (Hungarian, male)", "Imre (magyar, férfi)"},
      {"vits-piper-en_US-amy-medium", "en", PiperVoiceGender::female, "vits-piper-en_US-amy-medium.tar.bz2", 65,
       "Amy (English, female)", "Amy (angol, női)"},
      {"vits-piper-en_US-lessac-medium", "en", PiperVoiceGender::male, "vits-piper-en_US-lessac-medium.tar.bz2", 65,
       "Lessac (English, male)", "Lessac (angol, férfi)"},
  };
  return list;
}

const ReadAloudVoicePackDef* byId(const std::string& id) {
  for (const auto& p : packs())
    if (p.id == id) return &p;
  return nullptr;
}

const ReadAloudVoicePackDef& resolve(const std::string& languageTag, PiperVoiceGender gender) {
  // "hu-HU" and "HU" both end as "hu"; a tag without "-" is taken whole, so "hu_HU" ends up
  // English.
  std::string lang = languageTag.substr(0, languageTag.find('-'));
  for (auto& ch : lang) ch = static_cast<char>(g_ascii_tolower(ch));
  const std::string code = lang == "hu" ? "hu" : "en";
  for (const auto& p : packs())
    if (p.languageCode == code && p.gender == gender) return p;
  return packs().front();
}

const ReadAloudVoicePackDef* resolveInstalledPack(const std::string& languageTag, PiperVoiceGender preferred,
                                                  const std::function<bool(const std::string&)>& isInstalled) {
  const auto& first = resolve(languageTag, preferred);
  if (isInstalled(first.id)) return &first;
  const auto other = preferred == PiperVoiceGender::male ? PiperVoiceGender::female : PiperVoiceGender::male;
  // The fallback changes the gender but keeps the language, so Hungarian text is not given an
  // English voice.
  const auto& second = resolve(languageTag, other);
  if (isInstalled(second.id)) return &second;
  return nullptr;
}

PiperVoiceGender resolvePiperGenderForSender(PiperVoiceGender preferred, const std::string& myId,
                                             const std::optional<std::string>& myVoiceSex,
                                             const std::string& senderId,
                                             const std::optional<std::string>& senderVoiceSex) {
  const auto& sex = senderId == myId ? myVoiceSex : senderVoiceSex;
  // Only the exact words count, so none, "Male" or any other value leaves the preference standing.
  if (sex == "male") return PiperVoiceGender::male;
  if (sex == "female") return PiperVoiceGender::female;
  return preferred;
}

}  // namespace ReadAloudVoiceCatalog

std::optional<ReadAloudVoicePackPaths> findVoicePackFiles(const fs::path& packDir) {
  std::error_code ec;
  if (!fs::is_directory(packDir, ec)) return std::nullopt;
  std::optional<fs::path> model;
  for (fs::recursive_directory_iterator it(packDir, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    // is_regular_file follows links, so a link to a file would pass without the second test.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    std::string name = it->path().filename().string();
    for (auto& ch : name) ch = static_cast<char>(g_ascii_tolower(ch));
    // The length test leaves out a file named just ".onnx".
    if (name.size() > 5 && name.ends_with(".onnx")) {
      model = it->path();
      break;
    }
  }
  if (!model) return std::nullopt;
  // Looked for beside the model and not in packDir, so an archive that unpacks into its own
  // subfolder works too.
  ReadAloudVoicePackPaths paths{*model, model->parent_path() / "tokens.txt", model->parent_path() / "espeak-ng-data"};
  if (!fs::is_regular_file(paths.tokensPath, ec) || !fs::is_directory(paths.dataDir, ec)) return std::nullopt;
  return paths;
}

}  // namespace vantrel
