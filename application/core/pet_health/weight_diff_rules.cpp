/*
 * These functions turn weight changes and pet records into the texts, colours and corner radii of
 * the pet cards, and they keep no state between calls. The weight label and its colour both start
 * from weightDiffGrams, so the sign shown and the colour agree. The vitals functions compare
 * statuses through normalizedStatus, which makes them ignore case and surrounding blanks.
 * kittenVitalLinesForPet stores the raw status beside the finished text, and kittenVitalLineColour
 * later works from those two alone.
 */
#include "application/core/pet_health/weight_diff_rules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace vantrel {

namespace {

// GLib returns a newly allocated string, so it is copied into `out` and then released with g_free;
// upper() follows the same ownership rule.
std::string lower(const std::string& s) {
  gchar* l = g_utf8_strdown(s.c_str(), -1);
  std::string out = l ? l : s;
  g_free(l);
  return out;
}

std::string upper(const std::string& s) {
  gchar* u = g_utf8_strup(s.c_str(), -1);
  std::string out = u ? u : s;
  g_free(u);
  return out;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// A missing, empty or blank status becomes none, so callers need a single check; " low " becomes
// "LOW".
std::optional<std::string> normalizedStatus(const std::optional<std::string>& status) {
  if (!status) return std::nullopt;
  auto t = upper(trimmed(*status));
  if (t.empty()) return std::nullopt;
  return t;
}

// The string hash of the name's UTF-16 code units (31 * h + c, 32-bit wrap-around).
std::int32_t nameHash(const std::string& name) {
  // Unsigned arithmetic makes the 32-bit wrap-around well defined, where a signed overflow would
  // not be. For "ab" the result is 31 * 97 + 98 = 3105.
  std::uint32_t h = 0;
  glong n = 0;
  gunichar2* units = g_utf8_to_utf16(name.c_str(), -1, nullptr, &n, nullptr);
  // Text that is not valid UTF-8 converts to null; the loop is then skipped and the hash stays 0.
  for (glong i = 0; units && i < n; ++i) h = 31 * h + units[i];
  g_free(units);
  return static_cast<std::int32_t>(h);
}

}  // namespace

std::vector<VetraneWeightDiff> orderedWeightDiffs(const std::vector<VetraneWeightDiff>& diffs) {
  auto out = diffs;
  // The stable sort keeps changes with equal lower-cased names in their incoming order, so the
  // card does not swap them. The comparison goes by bytes and not by locale, which puts "é" after
  // "z".
  std::stable_sort(out.begin(), out.end(),
                   [](const VetraneWeightDiff& a, const VetraneWeightDiff& b) { return lower(a.name) < lower(b.name); });
  return out;
}

std::optional<int> weightDiffGrams(const VetraneWeightDiff& d) {
  if (d.diffGrams) return d.diffGrams;
  // Converting NaN or an infinity to int is undefined, so such a value counts as no change. 0.035
  // kg gives 35.
  if (d.diffKg && std::isfinite(*d.diffKg)) return static_cast<int>(std::round(*d.diffKg * 1000.0));
  return std::nullopt;
}

std::string weightDiffLabel(const VetraneWeightDiff& d) {
  // std::to_string supplies the minus itself, so only the plus has to be added, and 0 stays
  // without a sign.
  if (const auto g = weightDiffGrams(d)) return (*g >= 1 ? "+" : "") + std::to_string(*g) + " g";
  if (d.lastWeightGrams) return std::to_string(*d.lastWeightGrams) + " g";
  return "—";
}

std::uint32_t weightDiffColour(const VetraneWeightDiff& d) {
  const auto g = weightDiffGrams(d);
  if (!g || *g == 0) return 0xFF9CA3AF;
  return *g < 0 ? 0xFFDC2626 : 0xFF059669;
}

// The result points into `pets`, so it holds only while that vector lives and is not changed. The
// first pet in list order wins: an earlier pet matching by display name is taken before a later
// one matching by name.
const TractivePet* trackedPetForWeightDiff(const std::vector<TractivePet>& pets, const VetraneWeightDiff& d) {
  const auto want = lower(trimmed(d.name));
  for (const auto& p : pets) {
    if (lower(trimmed(p.name)) == want) return &p;
    if (p.displayName && lower(trimmed(*p.displayName)) == want) return &p;
  }
  return nullptr;
}

std::string formatVitalsDataAgeLabel(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now) {
  auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - at).count();
  // A reading stamped later than `now` gives a negative age, which is shown as 0 minutes.
  if (minutes < 0) minutes = 0;
  if (minutes <= 119) return "Age: " + std::to_string(minutes) + "m";
  // Doubling, rounding and halving gives the nearest half hour: 134 minutes become 2 h, while 135
  // minutes (2.25 h, doubled 4.5, rounded 5) become 2.5 h.
  const double hours = std::round(static_cast<double>(minutes) / 60.0 * 2.0) / 2.0;
  char buf[32];
  if (hours == std::floor(hours))
    std::snprintf(buf, sizeof buf, "Age: %.0fh", hours);
  else
    std::snprintf(buf, sizeof buf, "Age: %.1fh", hours);
  return buf;
}

std::string weightDiffInitial(const std::string& name) {
  if (name.empty()) return "?";
  // The first character can take several bytes in UTF-8, so cutting after one byte could split it.
  const char* next = g_utf8_find_next_char(name.c_str(), nullptr);
  const std::string first = next ? name.substr(0, static_cast<std::size_t>(next - name.c_str())) : name;
  return upper(first);
}

std::uint32_t petPastelColour(const std::string& name) {
  static constexpr std::uint32_t kColours[] = {0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};
  // Widened to 64 bits before the sign is dropped, because negating the smallest 32-bit value
  // would overflow. A hash of -7 picks index 7 % 5 = 2.
  const auto h = static_cast<std::int64_t>(nameHash(name));
  return kColours[static_cast<std::size_t>((h < 0 ? -h : h) % 5)];
}

std::array<double, 4> homeKittenCardCorners(bool classic) {
  return classic ? std::array<double, 4>{20, 20, 4, 4} : std::array<double, 4>{20, 20, 20, 20};
}

std::array<double, 4> homeKittenHealthChipCorners(bool attached, bool isLeft) {
  constexpr double big = 20, small = 4;
  // The outer side is the left for the left chip and the right for the other. `attached` changes
  // just the outer top corner: the left chip goes from {20, 4, 4, 20} to {4, 4, 4, 20}.
  if (isLeft) return {attached ? small : big, small, small, big};
  return {small, attached ? small : big, big, small};
}

std::string kittenVitalsStatusLabel(const std::optional<std::string>& status, bool hu) {
  const auto s = normalizedStatus(status);
  if (!s) return "";
  if (*s == "NORMAL") return hu ? "Normális" : "Normal";
  if (*s == "ELEVATED" || *s == "HIGH") return hu ? "Emelkedett" : "Elevated";
  if (*s == "LOWER" || *s == "LOW") return hu ? "Alacsonyabb" : "Lower";
  if (*s == "CALCULATING_BASELINE") return hu ? "Alapérték számítása…" : "Building baseline…";
  if (*s == "NOT_ENOUGH_DATA_TODAY" || *s == "NOT_ENOUGH_DATA") return hu ? "Ma még nincs elég adat" : "Not enough data today";
  if (*s == "NOT_SYNCED_YET" || *s == "NOT_SYNCED") return hu ? "Még nincs szinkronizálva" : "Not synced yet";
  const auto t = trimmed(*status);
  // An unknown status with an underscore or without lower-case letters looks like a code, so it is
  // replaced by a general text; "Resting" would be shown as it came.
  if (t.find('_') != std::string::npos || t == upper(t)) return hu ? "Nem elérhető" : "Unavailable";
  return t;
}

std::uint32_t kittenVitalsStatusColour(const std::optional<std::string>& status, std::uint32_t normalColour) {
  const auto s = normalizedStatus(status);
  if (!s) return 0xFF757575;
  if (*s == "NORMAL") return normalColour;
  if (*s == "ELEVATED" || *s == "HIGH") return 0xFFDC2626;
  if (*s == "LOWER" || *s == "LOW") return 0xFF2563EB;
  if (*s == "CALCULATING_BASELINE") return 0xFFD97706;
  return 0xFF757575;
}

bool kittenVitalsIsRangeStatus(const std::optional<std::string>& status) {
  const auto s = normalizedStatus(status);
  return s && (*s == "NORMAL" || *s == "ELEVATED" || *s == "HIGH" || *s == "LOWER" || *s == "LOW");
}

std::vector<KittenVitalLine> kittenVitalLinesForPet(const TractivePet& pet, bool hu) {
  std::vector<KittenVitalLine> out;
  if (!pet.showVitalsUi()) return out;
  auto add = [&](KittenVitalKind kind, const std::optional<int>& reading, const std::optional<std::string>& status,
                 const char* unit) {
    // A missing, zero or negative reading counts as none, and the line falls back to the status: a
    // reading of 0 with "LOW" shows "Lower".
    if (reading.value_or(0) >= 1)
      out.push_back({kind, std::to_string(*reading) + unit, status});
    else if (status && !status->empty())
      out.push_back({kind, kittenVitalsStatusLabel(status, hu), status});
  };
  add(KittenVitalKind::heart, pet.heartRateBpm, pet.heartRateStatus, " bpm");
  add(KittenVitalKind::respiratory, pet.respiratoryRateRpm, pet.respiratoryRateStatus, " rpm");
  return out;
}

std::uint32_t kittenVitalLineColour(const KittenVitalLine& line) {
  const auto l = lower(line.text);
  // The line does not record whether its text is a reading or a label, so this looks for a unit
  // together with a digit. Changing the unit texts in kittenVitalLinesForPet means changing this
  // test too.
  const bool reading = (l.find("bpm") != std::string::npos || l.find("rpm") != std::string::npos) &&
                       std::any_of(l.begin(), l.end(), [](char c) { return c >= '0' && c <= '9'; });
  // "72 bpm" with CALCULATING_BASELINE is therefore dark, while the label "Building baseline…"
  // takes that status's own colour.
  if (reading && !kittenVitalsIsRangeStatus(line.status)) return 0xFF1F2937;
  return kittenVitalsStatusColour(line.status, 0xFF1F2937);
}

}  // namespace vantrel
