#include "application/core/media/media_file_types.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <sys/stat.h>

#include "application/core/common/text_trim.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool endsWithAny(const std::string& text, std::initializer_list<const char*> suffixes) {
  const std::string l = asciiLowered(text);
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const char* s) { return endsWith(l, s); });
}

std::string nameOf(const MediaInfo& m) { return m.name.value_or(""); }
std::string mimeOf(const MediaInfo& m) { return asciiLowered(m.mimeType.value_or("")); }

std::optional<std::string> present(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = trimmedText(*s);
  if (t.empty()) return std::nullopt;
  return t;
}

// Known packages and their labels; anything else gets the generic label of its last part.
const std::map<std::string, std::string>& knownPackages() {
  static const std::map<std::string, std::string> table = {
      {"one.brennic.vantrel", "Vantrel"},
  };
  return table;
}

// The text form of a JSON value, trimmed; none when missing or empty.
std::optional<std::string> jsonText(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  std::string s = it->is_string() ? it->get<std::string>() : it->dump();
  return present(s);
}

bool looksLikeRawCaptureName(const std::string& text) {
  static const std::regex raw(R"(.+_\d{8}_\d+\.(mdx|mdxd))", std::regex::icase);
  std::string last = text;
  const auto cut = last.find_last_of("/\\");
  if (cut != std::string::npos) last = last.substr(cut + 1);
  return std::regex_match(last, raw);
}

}  // namespace

bool isVideoPath(const std::string& p) { return endsWithAny(p, {".mp4", ".mov", ".webm", ".mkv"}); }
std::optional<bool> clipboardFileIsVideo(const std::string& p) {
  if (endsWithAny(p, {".mp4", ".mov", ".webm", ".mkv", ".avi", ".wmv"})) return true;
  if (endsWithAny(p, {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic"})) return false;
  return std::nullopt;
}
bool isImagePath(const std::string& p) {
  return endsWithAny(p, {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".heif"}) && !isVideoPath(p);
}
bool isAudioPath(const std::string& p) {
  return endsWithAny(p, {".m4a", ".aac", ".wav", ".mp3", ".ogg", ".oga", ".opus", ".flac", ".amr", ".wma", ".caf",
                         ".weba"});
}
bool isTextPath(const std::string& p) {
  return endsWithAny(p, {".txt", ".md", ".csv", ".json", ".log", ".xml", ".yaml", ".yml"});
}
bool isApkPath(const std::string& p) { return endsWithAny(p, {".apk"}); }
bool isMdxPath(const std::string& p) { return endsWithAny(p, {".mdx", ".mdxd"}); }
bool isMdxdPath(const std::string& p) { return endsWithAny(p, {".mdxd"}); }

bool isAudioMedia(const MediaInfo& m) {
  return startsWith(mimeOf(m), "audio/") || isAudioPath(nameOf(m)) || isAudioPath(m.url);
}
bool isPdfMedia(const MediaInfo& m) { return endsWithAny(nameOf(m), {".pdf"}) || mimeOf(m) == "application/pdf"; }
bool isTextMedia(const MediaInfo& m) {
  const std::string mime = mimeOf(m);
  return isTextPath(nameOf(m)) || startsWith(mime, "text/") || mime == "application/json" || mime == "application/xml";
}
bool isEpubMedia(const MediaInfo& m) {
  return endsWithAny(nameOf(m), {".epub"}) || mimeOf(m) == "application/epub+zip" || endsWithAny(m.url, {".epub"});
}
bool isMdxMedia(const MediaInfo& m) {
  const std::string mime = mimeOf(m);
  return isMdxPath(nameOf(m)) || isMdxPath(m.url) || mime == kMdxMimeType || mime == kMdxdMimeType;
}
bool isApkMedia(const MediaInfo& m) {
  // Captures carry an appName too, so they are told apart first.
  if (isMdxMedia(m) || isEpubMedia(m)) return false;
  return endsWithAny(nameOf(m), {".apk"}) || mimeOf(m) == kApkMimeType ||
         present(m.appName).has_value();
}

std::string epubFallbackTitle(const MediaInfo& m) {
  const std::string name = trimmedText(nameOf(m));
  if (endsWithAny(name, {".epub"}) && name.size() > 5) return name.substr(0, name.size() - 5);
  if (!name.empty()) return name;
  std::string tail = m.url;
  const auto slash = tail.rfind('/');
  if (slash != std::string::npos) tail = tail.substr(slash + 1);
  tail = trimmedText(tail);
  // The address names the book only when it ends in ".epub".
  if (endsWithAny(tail, {".epub"}) && tail.size() > 5) return tail.substr(0, tail.size() - 5);
  return "Book";
}

std::optional<std::string> apkDisplayVersion(const MediaInfo& m) {
  auto v = present(m.appVersion);
  if (!v) return std::nullopt;
  if (startsWith(asciiLowered(*v), "v")) return v;
  return "v" + *v;
}

std::optional<std::string> apkDisplayFileName(const MediaInfo& m) { return present(m.name); }

std::string apkDisplayAppName(const MediaInfo& m) {
  if (auto app = present(m.appName)) return *app;
  const std::string name = trimmedText(nameOf(m));
  if (endsWithAny(name, {".apk"}) && name.size() > 4) return name.substr(0, name.size() - 4);
  if (!name.empty()) return name;
  return "Android app";
}

std::optional<std::string> audioAttachmentFileName(const MediaInfo& m) {
  auto name = present(m.name);
  if (!name) return std::nullopt;
  const std::string l = asciiLowered(*name);
  if (startsWith(l, "voice-message") || startsWith(l, "voice_message") || startsWith(l, "voice message"))
    return std::nullopt;
  return name;
}

bool mdxLooksLikeRemoteMediaUrl(const std::string& text) {
  const std::string t = trimmedText(text);
  if (t.empty() || startsWith(t, "pending:")) return false;
  const std::string l = asciiLowered(t);
  return startsWith(l, "http://") || startsWith(l, "https://") || startsWith(t, "/api/");
}

std::string mdxExtensionLabel(const MediaInfo& m) {
  return isMdxdPath(nameOf(m)) || isMdxdPath(m.url) || mimeOf(m) == kMdxdMimeType ? ".mdxd" : ".mdx";
}

std::optional<MdxChatMeta> parseMdxChatMetaLine(const std::string& line) {
  const auto j = platform::json::tryParse(trimmedText(line)).value_or(nullptr);
  if (!j.is_object()) return std::nullopt;
  const std::string magic = jsonText(j, "magic").value_or("");
  if (magic != "MDX1" && magic != "MDXD1") return std::nullopt;
  MdxChatMeta meta;
  meta.extension = magic == "MDXD1" ? ".mdxd" : ".mdx";
  meta.brand = jsonText(j, "brand");
  if (!meta.brand) meta.brand = jsonText(j, "manufacturer");
  meta.model = jsonText(j, "model");
  if (!meta.model) meta.model = jsonText(j, "device");
  meta.deviceName = jsonText(j, "deviceName");
  meta.appLabel = jsonText(j, "appLabel");
  if (!meta.appLabel) {
    std::optional<std::string> package = jsonText(j, "packageName");
    auto packages = j.find("packages");
    if (!package && packages != j.end() && packages->is_array() && !packages->empty()) {
      const auto& first = (*packages)[0];
      package = present(first.is_string() ? first.get<std::string>() : first.dump());
    }
    meta.appLabel = mdxFriendlyAppLabel(package);
  }
  return meta;
}

std::optional<MdxChatMeta> peekMdxChatMetaFromFile(const std::string& path) {
  try {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const auto nl = head.find('\n');
    if (nl != std::string::npos) head.resize(nl);
    // The JSON reader refuses malformed UTF-8, which reads as "no header" just like bad JSON.
    return parseMdxChatMetaLine(head);
  } catch (...) {
    return std::nullopt;
  }
}

std::string mdxDeviceLine(const MdxChatMeta& meta) {
  std::string out;
  for (const auto* part : {&meta.brand, &meta.model, &meta.deviceName}) {
    if (!*part || part->value().empty()) continue;
    if (!out.empty()) out += " \u00B7 ";
    out += part->value();
  }
  return out;
}

std::optional<std::string> mdxFriendlyAppLabel(const std::optional<std::string>& packageName) {
  if (!packageName) return std::nullopt;
  const std::string p = trimmedText(*packageName);
  if (p.empty() || asciiLowered(p) == "device") return std::nullopt;
  if (auto it = knownPackages().find(p); it != knownPackages().end()) return it->second;
  const auto dot = p.rfind('.');
  const std::string last = trimmedText(dot == std::string::npos ? p : p.substr(dot + 1));
  if (last.empty()) return std::nullopt;
  std::string out, part;
  auto flush = [&] {
    if (part.empty()) return;
    part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
    if (!out.empty()) out += ' ';
    out += part;
    part.clear();
  };
  for (char c : last) {
    if (c == '_' || c == '-') flush();
    else part += c;
  }
  flush();
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> mdxPackageHintFromFileName(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trimmedText(*text);
  if (t.empty()) return std::nullopt;
  const auto cut = t.find_last_of("/\\");
  if (cut != std::string::npos) t = t.substr(cut + 1);
  if (const auto q = t.find('?'); q != std::string::npos) t.resize(q);
  if (endsWithAny(t, {".mdxd"})) t.resize(t.size() - 5);
  else if (endsWithAny(t, {".mdx"})) t.resize(t.size() - 4);
  static const std::regex ending(R"(^(.*)_\d{8}_\d+$)");
  std::smatch m;
  if (!std::regex_match(t, m, ending)) return std::nullopt;
  const std::string package = trimmedText(m[1].str());
  if (package.empty()) return std::nullopt;
  return package;
}

std::string mdxDisplayAppName(const MediaInfo& m, const std::optional<MdxChatMeta>& header) {
  const std::optional<std::string> candidates[] = {
      header ? header->appLabel : std::nullopt,
      m.appName,
      mdxFriendlyAppLabel(mdxPackageHintFromFileName(m.name)),
      mdxFriendlyAppLabel(mdxPackageHintFromFileName(m.url)),
  };
  for (const auto& c : candidates) {
    auto t = present(c);
    if (t && !looksLikeRawCaptureName(*t)) return *t;
  }
  return "Diagnostic capture";
}

std::vector<std::string> mdxDisplayDeviceDetails(const MediaInfo& m, const std::optional<MdxChatMeta>& header) {
  std::vector<std::string> out;
  if (header) {
    for (const auto* part : {&header->brand, &header->model, &header->deviceName}) {
      if (*part && !part->value().empty()) out.push_back(part->value());
    }
  }
  if (!out.empty()) return out;
  const std::string version = trimmedText(m.appVersion.value_or(""));
  const std::string sep = " \u00B7 ";
  std::size_t start = 0;
  while (!version.empty() && start <= version.size()) {
    const auto at = version.find(sep, start);
    const std::string part = trimmedText(version.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (!part.empty()) out.push_back(part);
    if (at == std::string::npos) break;
    start = at + sep.size();
  }
  return out;
}

void stampApkChatMetadata(nlohmann::json& media, const std::optional<std::string>& appName,
                          const std::optional<std::string>& fileName, const std::optional<std::string>& appVersion) {
  const auto name = present(fileName);
  if (name) media["name"] = *name;
  if (isMdxPath(name.value_or(""))) return;
  const auto app = present(appName);
  if (isApkPath(name.value_or("")) || app) media["mimeType"] = kApkMimeType;
  if (app) media["appName"] = *app;
  if (auto v = present(appVersion)) media["appVersion"] = *v;
}

void stampMdxChatMetadata(nlohmann::json& media, const std::optional<std::string>& fileName,
                          const std::string& localPath, const std::optional<std::string>& appName,
                          const std::optional<std::string>& appVersion) {
  std::optional<std::string> name = fileName;
  if (!name && media.is_object() && media.contains("name") && media["name"].is_string())
    name = media["name"].get<std::string>();
  const std::string tested = name ? *name : localPath;
  if (!isMdxPath(tested) && !isMdxPath(localPath)) return;
  media["mimeType"] = isMdxdPath(tested) || isMdxdPath(localPath) ? kMdxdMimeType : kMdxMimeType;
  if (!trimmedText(tested).empty()) media["name"] = trimmedText(tested);
  std::optional<MdxChatMeta> header;
  if (!localPath.empty()) header = peekMdxChatMetaFromFile(localPath);
  std::optional<std::string> app = appName;
  if (!app && header) app = header->appLabel;
  if (!app) app = mdxFriendlyAppLabel(mdxPackageHintFromFileName(tested));
  if (auto a = present(app)) media["appName"] = *a;
  std::optional<std::string> version = appVersion;
  if (!version) version = header ? mdxDeviceLine(*header) : std::string();
  if (auto v = present(version)) media["appVersion"] = *v;
}

}  // namespace vantrel
