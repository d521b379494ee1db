#pragma once
// What a batch of chat messages says when read aloud: which messages are skipped, the words of
// each one (media stand in by their labels, links by their domain), the language each is spoken
// in, and the short sender intros. Pure functions; nothing is stored.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/message.h"

namespace vantrel {

class HuAccentRestore;

// Hungarian accent restoration of one message's text: a pre-restored text (the server's) wins;
// otherwise the engine restores the plain text when `on`.
struct ReadAloudAccent {
  bool on = false;
  const HuAccentRestore* engine = nullptr;
  const std::string* preRestored = nullptr;
};

enum class ReadAloudLanguageMode { appLocale, hungarian, english, detectPerMessage };
// The stored names "appLocale", "hungarian", "english", "detectPerMessage"; anything else (or
// none) is appLocale.
ReadAloudLanguageMode readAloudLanguageModeFromStorage(const std::optional<std::string>& name);
const char* readAloudLanguageModeName(ReadAloudLanguageMode mode);

struct ReadAloudSpeechItem {
  std::string id;  // the message id; an intro's is the message id + "__intro"
  std::string text;
  std::string languageTag;  // "hu-HU" or "en-US"
  bool isIntro = false;
  std::string senderId;
  bool operator==(const ReadAloudSpeechItem&) const = default;
};

struct ReadAloudIntroLabels {
  std::string selfSaid;
  std::function<std::string(const std::string&)> opponentSays, groupSays;
};
struct CarSpeechLabels {
  std::string voiceMessage, file, location, contact;
  std::string nameSays;  // holds "{name}"
  std::function<std::string(const std::string&)> linkFromDomain;
};

bool readAloudLabelsUseHungarian(const std::string& appLanguage, ReadAloudLanguageMode mode);
// `appHungarian`: the active localisation is the Hungarian one.
ReadAloudIntroLabels readAloudIntroLabels(ReadAloudLanguageMode mode, bool appHungarian);
CarSpeechLabels readAloudCarSpeechLabels(const std::string& appLanguage, ReadAloudLanguageMode mode, bool appHungarian);

// "hu", "en" or none when the text does not lean clearly either way.
std::optional<std::string> detectMessageLocaleCode(const std::string& text);
std::string resolveReadAloudLanguageTag(const std::string& appLanguage, ReadAloudLanguageMode mode,
                                        const std::string& text);

// Not blank, and nothing but ":token:" emoji and white space.
bool messageSpeechIsEmojiOnly(const std::string& text);
// The speakable plain text of a message text, or none when nothing is left.
std::optional<std::string> messageSpeechPlainText(const std::optional<std::string>& text, const CarSpeechLabels& labels,
                                                  bool slangNormalize, const ReadAloudAccent& accent = {});
// The spoken body; with `senderPrefix` and a sender name, "{name} says:" goes before it.
std::optional<std::string> messageSpeechBody(const Message& m, const CarSpeechLabels& labels, bool senderPrefix,
                                             const std::string& senderName, bool slangNormalize,
                                             const ReadAloudAccent& accent = {});
// Deleted, a picture, a video, a sticker, an emoji-only text, or nothing to say.
bool messageSpeechShouldSkip(const Message& m);

struct ReadAloudBatch {
  std::vector<Message> messages;  // oldest first
  std::string me;
  bool isGroup = false;
  ReadAloudLanguageMode mode = ReadAloudLanguageMode::appLocale;
  std::string appLanguage = "en";
  bool introduceSender = false;
  bool opponentOnly = false;
  bool slangNormalize = true;
  std::function<std::string(const std::string&)> senderName;  // "" when unknown
  ReadAloudIntroLabels introLabels;
  CarSpeechLabels labels;
  std::optional<std::string> lastSpokenSenderId;  // none when the batch replaces the queue
  bool huAccentRestore = false;
  std::map<std::string, std::string> preRestored;  // message id to the server's restored text
  const HuAccentRestore* accentEngine = nullptr;
};
// Whether a message's text gets its Hungarian accents back under the batch's language mode.
bool readAloudRestoresAccents(const ReadAloudBatch& batch, const Message& m);
std::vector<ReadAloudSpeechItem> buildReadAloudSpeechItems(const ReadAloudBatch& batch);

}  // namespace vantrel
