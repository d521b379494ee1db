/*
 * Turns a batch of chat messages into an ordered list of speech items with their language tags.
 * buildReadAloudSpeechItems drives the work: it drops silent messages, has messageSpeechBody
 * choose between a label and the message's own words, and puts an intro before a body when the
 * speaker changes. messageSpeechPlainText does the cleaning in a fixed order of steps. Labels are
 * built beforehand for the language mode and travel inside the batch. Apart from constant patterns
 * and word lists, no state is kept between calls.
 */
#include "application/core/read_aloud/read_aloud_speech.h"

#include <glib.h>

#include <regex>
#include <memory>
#include <set>

#include "application/core/common/web_links.h"
#include "application/models/chat/message.h"
#include "application/core/common/text_trim.h"
#include "application/core/read_aloud/hu_accent_restore.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

const std::regex& emojiTokenPattern() {
  static const std::regex re(R"(:[a-z0-9_+\-]+:)", std::regex::icase);
  return re;
}

bool isBlank(const std::optional<std::string>& s) { return !s || trimmedText(*s).empty(); }

std::string collapseWhitespace(const std::string& s) {
  std::string out;
  bool space = false;
  for (char ch : s) {
    if (g_ascii_isspace(ch)) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += ch;
  }
  return out;
}

bool hasLetterOrDigit(const std::string& s) {
  // The walk below needs valid UTF-8, so broken text is answered with false;
  // messageSpeechPlainText then treats it as having nothing to say.
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return false;
  for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p))
    if (g_unichar_isalnum(g_utf8_get_char(p))) return true;
  return false;
}

bool startsWithNoCase(const std::string& s, std::size_t at, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return s.size() >= at + n && g_ascii_strncasecmp(s.c_str() + at, prefix, n) == 0;
}

// The address's host in lower case without "www.", or none.
std::optional<std::string> domainOf(const std::string& url) {
  const std::string trimmed = trimTrailingUrlPunctuation(url);
  g_autoptr(GUri) uri = g_uri_parse(trimmed.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri || !g_uri_get_host(uri)) return std::nullopt;
  std::string host = asciiLowered(trimmedText(g_uri_get_host(uri)));
  if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  if (host.empty()) return std::nullopt;
  return host;
}

// Each web address (to the next white space, trailing punctuation included) becomes the label's
// sentence; one without a host stays as written.
std::string replaceWebAddresses(const std::string& text, const CarSpeechLabels& labels) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (startsWithNoCase(text, i, "http://") || startsWithNoCase(text, i, "https://")) {
      std::size_t end = i;
      while (end < text.size() && !g_ascii_isspace(text[end])) ++end;
      const std::string url = text.substr(i, end - i);
      const auto domain = domainOf(url);
      // An unset linkFromDomain would throw when called, so the address is then kept as written.
      out += domain && labels.linkFromDomain ? labels.linkFromDomain(*domain) : url;
      i = end;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string fill(std::string templ, const std::string& name) {
  const auto at = templ.find("{name}");
  if (at != std::string::npos) templ.replace(at, 6, name);
  return templ;
}

CarSpeechLabels fixedLabels(bool hu) {
  CarSpeechLabels l;
  l.voiceMessage = hu ? "Hangüzenet" : "Voice message";
  l.file = hu ? "Fájl" : "File";
  l.location = hu ? "Hely" : "Location";
  l.contact = hu ? "Névjegy" : "Contact";
  l.nameSays = hu ? "{name} mondja:" : "{name} says:";
  l.linkFromDomain = [hu](const std::string& d) { return (hu ? "Link innen: " : "It's a link from ") + d; };
  return l;
}

ReadAloudIntroLabels fixedIntroLabels(bool hu) {
  ReadAloudIntroLabels l;
  l.selfSaid = hu ? "Te írtad:" : "You said:";
  l.opponentSays = [hu](const std::string& n) { return n + (hu ? " mondja:" : " says:"); };
  l.groupSays = l.opponentSays;
  return l;
}

const std::set<std::string>& hungarianWords() {
  // Entries must be lower case: detectMessageLocaleCode lowers the message before it looks words
  // up. No word stands in both this list and englishWords, so a word scores for one language at
  // most.
  static const std::set<std::string> w = {"és",   "hogy", "nem",  "van",      "egy",     "az",  "én",  "te",    "már",
                                          "még",  "igen", "jól",  "szia",     "kösz",    "köszönöm", "rendben", "hol", "miért"};
  return w;
}

const std::set<std::string>& englishWords() {
  static const std::set<std::string> w = {"the", "and", "is",   "you",   "are",    "was",  "for",  "with", "this",
                                          "that", "yes", "no",  "hello", "thanks", "okay", "ok",   "why",  "where"};
  return w;
}

}  // namespace

ReadAloudLanguageMode readAloudLanguageModeFromStorage(const std::optional<std::string>& name) {
  if (name == std::optional<std::string>("hungarian")) return ReadAloudLanguageMode::hungarian;
  if (name == std::optional<std::string>("english")) return ReadAloudLanguageMode::english;
  if (name == std::optional<std::string>("detectPerMessage")) return ReadAloudLanguageMode::detectPerMessage;
  return ReadAloudLanguageMode::appLocale;
}

// The reverse of readAloudLanguageModeFromStorage. The spellings in both must agree, or a saved
// choice would read back as appLocale.
const char* readAloudLanguageModeName(ReadAloudLanguageMode mode) {
  switch (mode) {
    case ReadAloudLanguageMode::hungarian: return "hungarian";
    case ReadAloudLanguageMode::english: return "english";
    case ReadAloudLanguageMode::detectPerMessage: return "detectPerMessage";
    case ReadAloudLanguageMode::appLocale: break;
  }
  return "appLocale";
}

bool readAloudLabelsUseHungarian(const std::string& appLanguage, ReadAloudLanguageMode mode) {
  if (mode == ReadAloudLanguageMode::hungarian) return true;
  if (mode == ReadAloudLanguageMode::english) return false;
  // appLocale and detectPerMessage both follow the app language, which must be the bare code:
  // "hu-HU" would count as not Hungarian.
  return appLanguage == "hu";
}

ReadAloudIntroLabels readAloudIntroLabels(ReadAloudLanguageMode mode, bool appHungarian) {
  if (mode == ReadAloudLanguageMode::hungarian) return fixedIntroLabels(true);
  if (mode == ReadAloudLanguageMode::english) return fixedIntroLabels(false);
  // The localisation supplies the two speaker phrases, while selfSaid keeps the fixed wording. The
  // lambdas hold the shared pointer, so the texts live as long as the labels do.
  ReadAloudIntroLabels l = fixedIntroLabels(appHungarian);
  const std::shared_ptr<const AppLocalizations> texts = lookupAppLocalizations(appHungarian ? "hu" : "en");
  l.opponentSays = [texts](const std::string& n) { return texts->readAloudIntroOpponentSays(n); };
  l.groupSays = [texts](const std::string& n) { return texts->carSpeechGroupSays(n); };
  return l;
}

CarSpeechLabels readAloudCarSpeechLabels(const std::string& appLanguage, ReadAloudLanguageMode mode, bool appHungarian) {
  if (mode == ReadAloudLanguageMode::hungarian) return fixedLabels(true);
  if (mode == ReadAloudLanguageMode::english) return fixedLabels(false);
  CarSpeechLabels l = fixedLabels(appHungarian);
  const std::shared_ptr<const AppLocalizations> texts = lookupAppLocalizations(appHungarian ? "hu" : "en");
  l.linkFromDomain = [texts](const std::string& d) { return texts->readAloudLinkFromDomain(d); };
  l.nameSays = fixedLabels(readAloudLabelsUseHungarian(appLanguage, mode)).nameSays;
  return l;
}

// Scores both languages and wants a lead of at least 2: an accented vowel gives Hungarian 2
// points, a listed word gives its language 3. "szia ok" ends 3 to 3 and yields none, while "jól
// ok" scores 2 + 3 against 3 and yields "hu". Blank or invalid UTF-8 text yields none.
std::optional<std::string> detectMessageLocaleCode(const std::string& input) {
  const std::string text = trimmedText(input);
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  static const std::u32string accented = U"áéíóöőúüűÁÉÍÓÖŐÚÜŰ";
  int hu = 0, en = 0;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    if (accented.find(static_cast<char32_t>(g_utf8_get_char(p))) != std::u32string::npos) hu += 2;
  g_autofree char* lower = g_utf8_strdown(text.c_str(), -1);
  std::string word;
  auto endWord = [&] {
    if (word.empty()) return;
    if (hungarianWords().contains(word)) hu += 3;
    if (englishWords().contains(word)) en += 3;
    word.clear();
  };
  for (const char* p = lower; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_isalpha(c)) word.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    else endWord();
  }
  // The loop closes a word when it meets a non-letter, so a word that ends the text still has to
  // be counted here.
  endWord();
  if (hu > 0 && hu >= en + 2) return "hu";
  if (en > 0 && en >= hu + 2) return "en";
  return std::nullopt;
}

std::string resolveReadAloudLanguageTag(const std::string& appLanguage, ReadAloudLanguageMode mode, const std::string& text) {
  switch (mode) {
    case ReadAloudLanguageMode::hungarian: return "hu-HU";
    case ReadAloudLanguageMode::english: return "en-US";
    case ReadAloudLanguageMode::appLocale: return appLanguage == "hu" ? "hu-HU" : "en-US";
    case ReadAloudLanguageMode::detectPerMessage: break;
  }
  // An undecided text is spoken in the app's language: "szia ok" under "hu" gets "hu-HU".
  const std::string code = detectMessageLocaleCode(text).value_or(appLanguage);
  return code == "hu" ? "hu-HU" : "en-US";
}

// Removes the tokens and looks at what is left: ":smile: :heart:" leaves one space and counts,
// ":smile: hi" does not. Emoji written as Unicode characters are not tokens and give false here;
// messageSpeechPlainText drops a text made of those.
bool messageSpeechIsEmojiOnly(const std::string& text) {
  if (trimmedText(text).empty()) return false;
  const std::string rest = std::regex_replace(text, emojiTokenPattern(), "");
  for (char ch : rest)
    if (!g_ascii_isspace(ch)) return false;
  return true;
}

std::optional<std::string> messageSpeechPlainText(const std::optional<std::string>& text, const CarSpeechLabels& labels,
                                                  bool slangNormalize, const ReadAloudAccent& accent) {
  if (isBlank(text)) return std::nullopt;
  // The server's text skips all the cleaning below and is merely trimmed. A blank message has
  // already returned, so a restored text cannot make it speak.
  if (accent.preRestored && !trimmedText(*accent.preRestored).empty()) return trimmedText(*accent.preRestored);
  static const std::regex markdownLink(R"(\[([^\]]+)\]\([^)]+\))");
  static const std::regex bold(R"(\*([^*]+)\*)");
  static const std::regex slang(R"(^x+d+$)", std::regex::icase);
  // A space takes the token's place, so "hi:smile:there" becomes two words and not one.
  std::string s = std::regex_replace(*text, emojiTokenPattern(), " ");
  // Must run before the web addresses: it turns "[docs](address)" into "docs". The address scan
  // runs to the next white space, so it would otherwise swallow the closing bracket and put a link
  // sentence inside the markup.
  s = std::regex_replace(s, markdownLink, "$1");
  s = replaceWebAddresses(s, labels);
  s = std::regex_replace(s, bold, "$1");
  s = collapseWhitespace(s);
  // Symbols and emoji characters alone: a voice reads them poorly, if at all.
  if (!hasLetterOrDigit(s)) return std::nullopt;
  // The whole text has to be x's followed by d's, in either case: "XXDDD" becomes "xd", while "xd
  // lol" stays as it is.
  if (slangNormalize && std::regex_match(s, slang)) s = "xd";
  if (accent.on && accent.engine) s = accent.engine->restoreText(s);
  return s;
}

std::optional<std::string> messageSpeechBody(const Message& m, const CarSpeechLabels& labels, bool senderPrefix,
                                             const std::string& senderName, bool slangNormalize,
                                             const ReadAloudAccent& accent) {
  if (m.deleted) return std::nullopt;
  ReadAloudAccent noPreRestored = accent;
  // Only a message of type "text" may use the server's restored text. The copy keeps the engine
  // and the switch, so a transcript can still be restored by the engine.
  noPreRestored.preRestored = nullptr;
  std::optional<std::string> body;
  if (m.type == "image" || m.type == "video") return std::nullopt;
  // A voice message without a transcript is announced by its label. One whose transcript holds
  // symbols alone gives none and stays silent.
  if (m.type == "audio") body = isBlank(m.transcript) ? std::optional(labels.voiceMessage)
                                                       : messageSpeechPlainText(m.transcript, labels, slangNormalize, noPreRestored);
  else if (m.type == "file") body = labels.file;
  else if (m.type == "location") body = labels.location;
  else if (m.type == "contact") body = labels.contact;
  else body = messageSpeechPlainText(m.text, labels, slangNormalize, m.type == "text" ? accent : noPreRestored);
  if (isBlank(body)) return std::nullopt;
  if (senderPrefix && !senderName.empty()) return fill(labels.nameSays, senderName) + " " + *body;
  return body;
}

bool messageSpeechShouldSkip(const Message& m) {
  // Stickers are stopped here and not in messageSpeechBody, which would speak a sticker's text
  // like an ordinary message. The batch loop therefore runs this test first.
  if (m.deleted || m.type == "image" || m.type == "video" || m.type == "sticker") return true;
  if (m.type == "text" && m.text && messageSpeechIsEmojiOnly(*m.text)) return true;
  // Whether anything is said at all, whatever the labels' words.
  CarSpeechLabels placeholder{"x", "x", "x", "x", "x", [](const std::string& d) { return d; }};
  return !messageSpeechBody(m, placeholder, false, {}, true);
}

bool readAloudRestoresAccents(const ReadAloudBatch& b, const Message& m) {
  if (!b.huAccentRestore) return false;
  switch (b.mode) {
    case ReadAloudLanguageMode::appLocale: return b.appLanguage == "hu";
    case ReadAloudLanguageMode::hungarian: return true;
    case ReadAloudLanguageMode::english: return false;
    case ReadAloudLanguageMode::detectPerMessage: break;
  }
  // Detection looks at the raw words, before cleaning. The transcript serves when the message has
  // no text; with neither, the app language decides.
  const std::string raw = m.text ? *m.text : m.transcript ? *m.transcript : std::string();
  return resolveReadAloudLanguageTag(b.appLanguage, b.mode, raw).rfind("hu", 0) == 0;
}

std::vector<ReadAloudSpeechItem> buildReadAloudSpeechItems(const ReadAloudBatch& b) {
  std::vector<ReadAloudSpeechItem> items;
  std::optional<std::string> previous = b.lastSpokenSenderId;
  for (const Message& m : b.messages) {
    const bool mine = m.senderId == b.me;
    if (b.opponentOnly && mine) continue;
    // Skipped messages leave previous alone: if A speaks, B sends a picture and A speaks again, A
    // is not introduced twice.
    if (messageSpeechShouldSkip(m)) continue;
    const std::string name = b.senderName ? b.senderName(m.senderId) : std::string();
    ReadAloudAccent accent;
    accent.on = readAloudRestoresAccents(b, m);
    accent.engine = b.accentEngine;
    if (const auto it = b.preRestored.find(m.id); it != b.preRestored.end()) accent.preRestored = &it->second;
    // A group body carries the name itself when intros are off; with intros on, the name would be
    // said twice.
    const auto body = messageSpeechBody(m, b.labels, b.isGroup && !b.introduceSender, name, b.slangNormalize, accent);
    if (!body || body->empty()) continue;
    if (b.introduceSender && previous != m.senderId) {
      std::string intro = mine ? b.introLabels.selfSaid
                               : (b.isGroup ? b.introLabels.groupSays : b.introLabels.opponentSays)(name);
      // Worked out before the push, which moves intro away. The intro has its own tag, so under
      // detectPerMessage it may be spoken in another language than the body.
      const std::string tag = resolveReadAloudLanguageTag(b.appLanguage, b.mode, intro);
      items.push_back({m.id + "__intro", std::move(intro), tag, true, m.senderId});
      previous = m.senderId;
    }
    items.push_back({m.id, *body, resolveReadAloudLanguageTag(b.appLanguage, b.mode, *body), false, m.senderId});
  }
  return items;
}

}  // namespace vantrel
