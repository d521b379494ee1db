#pragma once
// The four natural voices a user can download: which one speaks a language in a gender, which
// one a sender's profile asks for, and where an installed pack's files lie. Pure rules and a
// directory scan; downloading belongs to services/read_aloud.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/read_aloud/read_aloud_feature.h"

namespace vantrel {

struct ReadAloudVoicePackDef {
  std::string id;            // also the name of its folder and of its staging file
  std::string languageCode;  // "hu" or "en"
  PiperVoiceGender gender;
  std::string archiveFileName;
  int approxSizeMb = 65;
  std::string labelEn, labelHu;
};

struct ReadAloudVoicePackPaths {
  std::filesystem::path modelPath, tokensPath, dataDir;
  bool operator==(const ReadAloudVoicePackPaths&) const = default;
};

namespace ReadAloudVoiceCatalog {

const std::vector<ReadAloudVoicePackDef>& packs();
const ReadAloudVoicePackDef* byId(const std::string& id);
// Only the tag's language part counts: "hu" picks the Hungarian voices, anything else English.
const ReadAloudVoicePackDef& resolve(const std::string& languageTag, PiperVoiceGender gender);
// The preferred gender's pack when installed, else the same language's other one, else none.
const ReadAloudVoicePackDef* resolveInstalledPack(const std::string& languageTag, PiperVoiceGender preferred,
                                                  const std::function<bool(const std::string&)>& isInstalled);
// The sender's profile voice ("male" or "female" exactly; the user's own for their messages),
// else the preference.
PiperVoiceGender resolvePiperGenderForSender(PiperVoiceGender preferred, const std::string& myId,
                                             const std::optional<std::string>& myVoiceSex,
                                             const std::string& senderId,
                                             const std::optional<std::string>& senderVoiceSex);

}  // namespace ReadAloudVoiceCatalog

// The first ".onnx" file (any case) under `packDir`, with "tokens.txt" and "espeak-ng-data"
// beside it; none when any is missing. Links are not followed.
std::optional<ReadAloudVoicePackPaths> findVoicePackFiles(const std::filesystem::path& packDir);

}  // namespace vantrel
