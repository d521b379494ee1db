/*
 * Merges up to three sources into the detail lines: the record's own fields, the length of the
 * cached or freshly downloaded file and, for pictures, what a worker reads from the file's bytes.
 * buildMediaMetadataMenuLines runs loadLines under the total time limit and uses the record alone
 * when that throws. The metadata...Text functions turn raw values into display text or nullopt,
 * and add drops the nullopt ones, so an unknown value has no line. Where both the record and the
 * file give a size or dimension, the record wins.
 */
#include "application/services/media/saving/media_metadata_lines.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libexif/exif-data.h>

#include <glib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>

#include "application/core/common/text_trim.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/cancellation.h"
#include "platform/async/errors.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

// The format must hold exactly one conversion for a double. Text longer than 63 characters would
// be cut to fit the buffer.
std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

struct Labels {
  const char *dimensions, *size, *duration, *camera, *taken, *exposure;
};
Labels labels(bool hu) {
  if (hu) return {"Felbontás", "Fájlméret", "Hossz", "Kamera", "Készült", "Expozíció"};
  return {"Dimensions", "File size", "Duration", "Camera", "Taken", "Exposure"};
}

// The order of the calls is the order of the lines in the menu. A missing or empty value adds
// nothing, so callers pass optional texts without checking them.
void add(std::vector<MediaMetadataLine>& out, const char* label, const std::optional<std::string>& value, const char* icon) {
  if (value && !value->empty()) out.push_back({label, *value, icon, true});
}

// EXIF text is bounded by its size and may be padded with NULs, so it is copied by length and then
// cut at the first NUL. Text that is blank after trimming counts as absent, which lets readExif go
// on to its next date tag.
std::optional<std::string> exifText(ExifData* data, ExifTag tag) {
  ExifEntry* e = exif_data_get_entry(data, tag);
  if (!e || e->format != EXIF_FORMAT_ASCII || !e->data || e->size == 0) return std::nullopt;
  std::string s(reinterpret_cast<const char*>(e->data), e->size);
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  s = trimmedText(s);
  if (s.empty()) return std::nullopt;
  return s;
}

// A rational is two 32-bit numbers, hence the 8 bytes; only the first one of the entry is read, in
// the byte order of the EXIF block. A zero denominator passes through here, and
// metadataExposureText filters it out.
std::optional<std::pair<std::uint32_t, std::uint32_t>> exifRational(ExifData* data, ExifTag tag) {
  ExifEntry* e = exif_data_get_entry(data, tag);
  if (!e || e->format != EXIF_FORMAT_RATIONAL || e->size < 8) return std::nullopt;
  const ExifRational r = exif_get_rational(e->data, exif_data_get_byte_order(data));
  return std::make_pair(r.numerator, r.denominator);
}

// The same tag may be stored as a 16-bit or a 32-bit number, so both are accepted and widened.
// Only the first value of an entry is read, and other formats count as absent.
std::optional<std::int64_t> exifInteger(ExifData* data, ExifTag tag) {
  ExifEntry* e = exif_data_get_entry(data, tag);
  if (!e || !e->data) return std::nullopt;
  const auto order = exif_data_get_byte_order(data);
  if (e->format == EXIF_FORMAT_SHORT && e->size >= 2) return exif_get_short(e->data, order);
  if (e->format == EXIF_FORMAT_LONG && e->size >= 4) return exif_get_long(e->data, order);
  return std::nullopt;
}

// Width and height do not make the facts useful: a JPEG whose EXIF holds only dimensions still
// goes through the header lookup in probeImageFile.
struct ExifFacts {
  std::optional<std::int64_t> width, height;
  std::optional<std::string> camera, date, exposure;
  bool useful() const { return (camera && !camera->empty()) || date || exposure; }
};

// The strings are copied out, so the result stays valid after the caller releases the EXIF data.
// The date is the first one present of original, digitized and general, kept as raw text until
// probeImageFile formats it for the locale.
ExifFacts readExif(ExifData* data) {
  ExifFacts f;
  if (!data) return f;
  f.width = exifInteger(data, EXIF_TAG_IMAGE_WIDTH);
  f.height = exifInteger(data, EXIF_TAG_IMAGE_LENGTH);
  f.camera = metadataCameraText(exifText(data, EXIF_TAG_MAKE), exifText(data, EXIF_TAG_MODEL));
  f.date = exifText(data, EXIF_TAG_DATE_TIME_ORIGINAL);
  if (!f.date) f.date = exifText(data, EXIF_TAG_DATE_TIME_DIGITIZED);
  if (!f.date) f.date = exifText(data, EXIF_TAG_DATE_TIME);
  ExposureFacts x{exifRational(data, EXIF_TAG_FNUMBER), exifRational(data, EXIF_TAG_EXPOSURE_TIME),
                  exifRational(data, EXIF_TAG_FOCAL_LENGTH), exifInteger(data, EXIF_TAG_ISO_SPEED_RATINGS)};
  f.exposure = metadataExposureText(x);
  return f;
}

// The parameters are taken by value so that the coroutine's frame owns them across its
// suspensions. Failures of the download and of the probe are swallowed here: each only leaves
// fewer facts to show.
platform::Task<std::vector<MediaMetadataLine>> loadLines(bool hu, std::string locale, MediaInfo media,
                                                         std::shared_ptr<ApiClient> api, std::string type) {
  std::optional<std::filesystem::path> file = MediaCache::cachedFile(api, media.url);
  if (!file) {
    // Declared outside the try block so that the handler below can still reach it to stop the
    // download.
    platform::CancellationSource cancel;
    try {
      auto download = MediaCache::getFile(api, media.url, cancel.token());
      auto limited = platform::withTimeout(std::move(download), std::chrono::milliseconds(kMetadataDownloadLimitMs),
                                           "Metadata download");
      file = co_await std::move(limited);
    } catch (const std::exception&) {
      // Too slow or failed: the download goes no further and the record speaks alone.
      cancel.cancel();
    }
  }
  std::error_code ec;
  // The error-code overloads keep a file that vanishes from throwing. Should file_size fail after
  // the existence check, it returns the largest unsigned value, which the cast turns into -1, and
  // metadataSizeText drops that.
  const std::optional<std::int64_t> fileLength =
      file && std::filesystem::exists(*file, ec)
          ? std::optional<std::int64_t>(static_cast<std::int64_t>(std::filesystem::file_size(*file, ec)))
          : std::nullopt;
  const Labels l = labels(hu);
  std::vector<MediaMetadataLine> out;
  // A video returns before the probe, so its file serves only for the length and its contents are
  // not read here.
  if (type == "video") {
    add(out, l.duration, metadataDurationText(media.durationMs), "timer");
    add(out, l.dimensions, metadataDimensionText(media.width, media.height, true), "zoom-fit-best");
    add(out, l.size, metadataSizeText(media.size ? media.size : fileLength), "drive-harddisk");
    co_return out;
  }
  ImageProbe probe;
  if (fileLength) {
    // The job owns copies of the path and the locale because it runs on a worker thread. Reading
    // and parsing a whole picture there keeps that work off the calling thread.
    auto job = [path = file->string(), locale] { return probeImageFile(path, locale); };
    try {
      auto probing = platform::runInWorker(std::move(job));
      probe = co_await std::move(probing);
    } catch (const std::exception&) {
    }
  }
  // Each side is chosen on its own: a record that knows only the width takes the height from the
  // probe.
  const auto w = media.width ? media.width : probe.width;
  const auto h = media.height ? media.height : probe.height;
  add(out, l.dimensions, metadataDimensionText(w, h, false), "zoom-fit-best");
  add(out, l.size, metadataSizeText(media.size ? media.size : fileLength), "drive-harddisk");
  add(out, l.camera, probe.camera, "camera-photo");
  add(out, l.taken, probe.taken, "x-office-calendar");
  add(out, l.exposure, probe.exposure, "camera-photo");
  co_return out;
}

}  // namespace

std::optional<std::string> metadataDimensionText(std::optional<std::int64_t> w, std::optional<std::int64_t> h,
                                                 bool withQuality) {
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  std::string s = std::to_string(*w) + " \u00D7 " + std::to_string(*h);
  if (!withQuality) return s;
  // The shorter side decides, so orientation does not matter: 1920 × 1080 and 1080 × 1920 are both
  // "Full HD".
  const auto shorter = std::min(*w, *h);
  const char* q = shorter >= 2160 ? "4K" : shorter >= 1800 ? "3K" : shorter >= 1440 ? "2K" : shorter >= 1080 ? "Full HD"
                                         : shorter >= 720  ? "HD" : "SD";
  return s + " \u00B7 " + q;
}

std::optional<std::string> metadataSizeText(std::optional<std::int64_t> bytes) {
  if (!bytes || *bytes <= 0) return std::nullopt;
  const double b = static_cast<double>(*bytes);
  if (*bytes < 1024) return std::to_string(*bytes) + " B";
  if (*bytes < 1048576) return fmt("%.1f KB", b / 1024);
  if (*bytes >= 1073741824) return fmt("%.2f GB", b / 1073741824);
  return fmt("%.1f MB", b / 1048576);
}

std::optional<std::string> metadataDurationText(std::optional<std::int64_t> ms) {
  if (!ms || *ms <= 0) return std::nullopt;
  // Rounding to whole seconds comes before the split into fields, so a carry reaches the minutes:
  // 59600 ms becomes 60 s and prints "1:00", not "0:60". With hours, 3725000 ms prints "1:02:05".
  const auto total = static_cast<std::int64_t>(std::llround(static_cast<double>(*ms) / 1000.0));
  char buf[32];
  if (total < 3600) std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(total / 60), static_cast<long long>(total % 60));
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  return buf;
}

std::optional<std::string> metadataCameraText(const std::optional<std::string>& make, const std::optional<std::string>& model) {
  const std::string ma = make ? trimmedText(*make) : std::string();
  const std::string mo = model ? trimmedText(*model) : std::string();
  if (ma.empty() && mo.empty()) return std::nullopt;
  if (ma.empty()) return mo;
  if (mo.empty()) return ma;
  // Many models already begin with the make, so it is not repeated: "ACME" with "Acme X1" gives
  // "Acme X1", while "ACME" with "X1" gives "ACME X1". The comparison ignores ASCII case only.
  if (asciiLowered(mo).rfind(asciiLowered(ma), 0) == 0) return mo;
  return ma + " " + mo;
}

std::optional<std::string> metadataTakenText(const std::optional<std::string>& exifDate, const std::string& locale) {
  if (!exifDate || exifDate->empty()) return std::nullopt;
  // Anchored at the start only, so anything after the seconds is ignored. The static expression is
  // compiled once, on first use.
  static const std::regex form(R"(^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2}):(\d{2}))");
  std::smatch m;
  if (!std::regex_search(*exifDate, m, form)) return *exifDate;
  const int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]), hour = std::stoi(m[4]),
            minute = std::stoi(m[5]), second = std::stoi(m[6]);
  // The object serves only as a range check. A month of 13 or a day of 0 yields null and the raw
  // text is returned, which also keeps month - 1 within the name tables below.
  GDateTime* dt = g_date_time_new_local(year, month, day, hour, minute, second);
  if (!dt) return *exifDate;
  g_date_time_unref(dt);
  static const char* en[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* hu[] = {"jan.", "febr.", "márc.", "ápr.", "máj.", "jún.", "júl.", "aug.", "szept.", "okt.", "nov.", "dec."};
  char buf[64];
  if (locale.rfind("hu", 0) == 0) {
    std::snprintf(buf, sizeof buf, "%d. %s %d. %02d:%02d", year, hu[month - 1], day, hour, minute);
  } else {
    // Hours 0 and 12 both print as 12: 00:05 is "12:05 AM", 12:05 is "12:05 PM" and 14:30 is "2:30
    // PM".
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    std::snprintf(buf, sizeof buf, "%s %d, %d %d:%02d %s", en[month - 1], day, year, h12, minute, hour < 12 ? "AM" : "PM");
  }
  return std::string(buf);
}

// Each part appears only when its numbers are positive, in the order aperture, time, ISO, focal
// length. With 28/10, 1/250, 100 and 50/1 the text is "f/2.8 · 1/250s · ISO 100 · 50mm"; with no
// part at all there is no line.
std::optional<std::string> metadataExposureText(const ExposureFacts& x) {
  std::vector<std::string> parts;
  auto value = [](const std::pair<std::uint32_t, std::uint32_t>& r) {
    return r.second == 0 ? 0.0 : static_cast<double>(r.first) / static_cast<double>(r.second);
  };
  if (x.fNumber && x.fNumber->first > 0 && x.fNumber->second > 0) {
    const double f = value(*x.fNumber);
    parts.push_back(f < 10 ? fmt("f/%.1f", f) : fmt("f/%.0f", f));
  }
  if (x.exposureTime && x.exposureTime->first > 0 && x.exposureTime->second > 0) {
    const double t = value(*x.exposureTime);
    // Times under a second are shown as a fraction with numerator 1, whatever the stored one was:
    // 10/1250 is 0.008 and prints "1/125s". From one second on, decimals are used: 5/2 prints
    // "2.5s".
    parts.push_back(t >= 1 ? fmt("%.1fs", t) : "1/" + std::to_string(std::llround(1.0 / t)) + "s");
  }
  if (x.iso && *x.iso > 0) parts.push_back("ISO " + std::to_string(*x.iso));
  if (x.focalLength && x.focalLength->first > 0 && x.focalLength->second > 0)
    parts.push_back(std::to_string(std::llround(value(*x.focalLength))) + "mm");
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " \u00B7 ") + p;
  return out;
}

// Reads the whole file into memory, so it belongs on a worker, as in loadLines. A file that cannot
// be opened gives empty bytes and thus an empty probe instead of an error.
ImageProbe probeImageFile(const std::string& path, const std::string& locale) {
  ImageProbe probe;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ExifFacts facts;
  const bool jpeg = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8;
  if (jpeg) {
    if (ExifData* data = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()))) {
      facts = readExif(data);
      exif_data_unref(data);
    }
  }
  if (!facts.useful()) {
    // Any format the decoder reads gives at least the size (the EXIF of a JPEG was read above).
    // The header is enough: the pixels are never decoded.
    if (auto size = platform::image::pictureSize(bytes.data(), bytes.size())) {
      // Dimensions that the EXIF gave are kept; the header fills only the missing ones.
      if (!facts.width) facts.width = size->first;
      if (!facts.height) facts.height = size->second;
    }
  }
  probe.width = facts.width;
  probe.height = facts.height;
  if (facts.useful()) {
    probe.camera = facts.camera;
    probe.taken = metadataTakenText(facts.date, locale);
    probe.exposure = facts.exposure;
  }
  return probe;
}

// Needs neither file nor network and never suspends, so it can answer at once after a timeout.
std::vector<MediaMetadataLine> fallbackMetadataLines(bool hu, const MediaInfo& media, const std::string& type) {
  const Labels l = labels(hu);
  std::vector<MediaMetadataLine> out;
  add(out, l.dimensions, metadataDimensionText(media.width, media.height, type == "video"), "zoom-fit-best");
  add(out, l.size, metadataSizeText(media.size), "drive-harddisk");
  if (type == "video") add(out, l.duration, metadataDurationText(media.durationMs), "timer");
  return out;
}

platform::Task<std::vector<MediaMetadataLine>> buildMediaMetadataMenuLines(bool hu, std::string locale, MediaInfo media,
                                                                           std::shared_ptr<ApiClient> api,
                                                                           std::string type) {
  if (type != "image" && type != "video") co_return std::vector<MediaMetadataLine>{};
  try {
    // The arguments are copied, not moved, because the handler below still needs hu, media and
    // type.
    auto load = loadLines(hu, locale, media, api, type);
    auto limited = platform::withTimeout(std::move(load), std::chrono::milliseconds(kMetadataTotalLimitMs), "Metadata");
    co_return co_await std::move(limited);
  } catch (const std::exception&) {
    co_return fallbackMetadataLines(hu, media, type);
  }
}

}  // namespace vantrel
