/*
 * Turns the pet-health service's JSON into typed records. VetraneKitten::fromJson is the widest
 * entry: it reads the profile itself and hands nested objects and lists to the readers of the
 * other records. Vaccinations go through parseVaccinationList, which drops a bad entry, while an
 * exception from the weekly summary's reader leaves the whole call. The weight helpers work on
 * records already parsed and order them by date text.
 */
#include "application/models/pet_health/vetrane_kitten.h"

#include <algorithm>

#include "application/models/common/json_fields.h"
#include "application/models/pet_health/vetrane_models.h"

namespace vantrel {

namespace {

using detail::JsonFields;

// The first of the keys that is present and not null, read as optional text.
std::optional<std::string> firstText(const JsonFields& f, std::initializer_list<const char*> keys) {
  // The choice goes by presence, not content: an empty text under an earlier key still wins, and
  // the later keys are not looked at.
  for (const char* k : keys)
    if (f.value(k)) return f.optText(k);
  return std::nullopt;
}

std::string textFormOr(const JsonFields& f, const char* key) { return f.textForm(key).value_or(""); }

}  // namespace

VetraneWeightRecord VetraneWeightRecord::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneWeightRecord", false);
  VetraneWeightRecord r;
  r.id = f.requireText("id");
  r.date = f.requireText("date");
  const auto grams = f.optTruncated("weightGrams");
  // The next line dereferences grams without a check of its own, so it relies on missing() leaving
  // the function by an exception.
  if (!grams) f.missing("weightGrams", "a number");
  r.weightGrams = static_cast<int>(*grams);
  return r;
}

VetraneVaccination VetraneVaccination::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneVaccination", false);
  VetraneVaccination v;
  // These three fall back to empty text where the other records require an id and a date, so an
  // entry lacking them is kept. The two fields after them stay optional.
  v.id = textFormOr(f, "id");
  v.vaccineName = textFormOr(f, "vaccineName");
  v.vaccinationDate = textFormOr(f, "vaccinationDate");
  v.vaccinationType = f.textForm("vaccinationType");
  v.validUntil = f.textForm("validUntil");
  return v;
}

VetraneBloodTest VetraneBloodTest::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneBloodTest", false);
  VetraneBloodTest t;
  t.id = f.requireText("id");
  t.testDate = f.requireText("testDate");
  t.labName = f.optText("labName");
  // The number of results sits one level down: {"_count": {"testResults": 12}} gives 12. Without
  // that object the count stays 0.
  if (const auto* count = f.optObject("_count")) {
    const JsonFields c(*count, "VetraneBloodTest._count", false);
    t.resultCount = static_cast<int>(c.optTruncated("testResults").value_or(0));
  }
  return t;
}

VetraneDailyActivity VetraneDailyActivity::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneDailyActivity", false);
  VetraneDailyActivity a;
  a.id = f.requireText("id");
  a.activityDate = f.requireText("activityDate");
  a.distanceMeters = f.optNumber("distanceMeters");
  a.tempHighF = f.optNumber("tempHighF");
  a.tempLowF = f.optNumber("tempLowF");
  a.windMaxMph = f.optNumber("windMaxMph");
  a.windGustMph = f.optNumber("windGustMph");
  a.rainMm = f.optNumber("rainMm");
  f.optNumber("weatherCode");  // accepted as a number, not kept
  return a;
}

VetraneEvent VetraneEvent::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneEvent", false);
  // The values fill the struct by position. All of them are texts, so a change in the member order
  // would still compile and put them in the wrong fields.
  return {f.requireText("id"), f.textOr("title", ""), f.requireText("eventAt"), f.optText("description")};
}

VetraneNote VetraneNote::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneNote", false);
  return {f.requireText("id"), f.textOr("title", ""), f.optText("content")};
}

VetraneHealthSummary VetraneHealthSummary::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneHealthSummary", false);
  VetraneHealthSummary s;
  s.weekKey = f.textOr("weekKey", "");
  s.reportPeriodStart = f.textOr("reportPeriodStart", "");
  s.reportPeriodEnd = f.textOr("reportPeriodEnd", "");
  s.generatedAt = f.optText("generatedAt");
  s.generatedBy = f.textOr("generatedBy", "orlaine");
  s.en = f.optText("en");
  s.hu = f.optText("hu");
  return s;
}

nlohmann::json VetraneHealthSummary::toJson() const {
  // An unset text is written as null instead of being left out, so the object has the same seven
  // keys whatever is set.
  auto orNull = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return {{"weekKey", weekKey},         {"reportPeriodStart", reportPeriodStart}, {"reportPeriodEnd", reportPeriodEnd},
          {"generatedAt", orNull(generatedAt)}, {"generatedBy", generatedBy},     {"en", orNull(en)},
          {"hu", orNull(hu)}};
}

std::optional<std::string> VetraneHealthSummary::textForLocale(const std::string& languageCode) const {
  // Only the exact code "hu" puts Hungarian first; "hu-HU" or "de" starts with English. The second
  // text is returned unchecked, so the result can still be empty or none.
  const auto& first = languageCode == "hu" ? hu : en;
  const auto& second = languageCode == "hu" ? en : hu;
  if (first && !first->empty()) return first;
  return second;
}

VetraneKitten VetraneKitten::fromJson(const nlohmann::json& j, const std::string& origin) {
  const JsonFields f(j, "VetraneKitten", false);
  VetraneKitten k;
  k.id = f.requireText("id");
  k.name = f.textOr("name", "");
  k.species = f.optText("species");
  k.breed = f.optText("breed");
  k.sex = f.optText("sex");
  k.birthDate = f.optText("birthDate");
  k.adoptionDate = f.optText("adoptionDate");
  k.origin = f.optText("origin");
  k.notes = f.optText("notes");
  // Both picture keys end up as one absolute URL. A relative path with an empty origin gives none.
  k.profileImageUrl = normalizeVetraneProfileImageUrl(firstText(f, {"profileImageUrl", "profileImagePath"}), origin);
  // In these lists the order of the keys is their priority. With both "microchipNumber" and
  // "microchip" sent, the first is taken even if the two differ.
  k.microchipLocation = firstText(f, {"microchipLocation", "transponderLocation"});
  k.microchipImplantDate = firstText(f, {"microchipImplantDate", "transponderDate", "microchipDate"});
  k.microchipNumber = firstText(f, {"microchipNumber", "microchip", "transponderNumber"});
  k.passportNumber = firstText(f, {"passportNumber", "passportnr"});
  if (const auto* s = f.optObject("healthSummary")) k.healthSummary = VetraneHealthSummary::fromJson(*s);
  k.weightRecords = f.nestedList<VetraneWeightRecord>("weightRecords");
  // Read through the lenient list reader instead of nestedList, so a vaccination that throws costs
  // only itself and not the pet.
  if (const auto* v = f.find("vaccinations")) k.vaccinations = parseVaccinationList(*v);
  k.bloodTests = f.nestedList<VetraneBloodTest>("bloodTests");
  k.dailyActivities = f.nestedList<VetraneDailyActivity>("dailyActivities");
  k.events = f.nestedList<VetraneEvent>("events");
  k.noteItems = f.nestedList<VetraneNote>("noteItems");
  // The count comes from the first source that has it: the explicit number, then "_count", then
  // the length of the list. With no explicit number, a "_count" of 7 beside a list of 3 tests
  // gives 7; without "_count" it gives 3.
  if (const auto count = f.optTruncated("bloodTestCount")) {
    k.bloodTestCount = static_cast<int>(*count);
  } else if (const auto* c = f.optObject("_count"); c && c->contains("bloodTests") && !(*c)["bloodTests"].is_null()) {
    const JsonFields cf(*c, "VetraneKitten._count", false);
    k.bloodTestCount = static_cast<int>(cf.optTruncated("bloodTests").value_or(0));
  } else {
    const auto* list = f.optList("bloodTests");
    k.bloodTestCount = list ? static_cast<int>(list->size()) : 0;
  }
  return k;
}

// Works on a copy, so the record it is called on keeps its own vaccinations; the other fields
// carry over unchanged.
VetraneKitten VetraneKitten::withVaccinations(std::vector<VetraneVaccination> list) const {
  VetraneKitten k = *this;
  k.vaccinations = std::move(list);
  return k;
}

std::vector<VetraneVaccination> parseVaccinationList(const nlohmann::json& value) {
  std::vector<VetraneVaccination> out;
  if (!value.is_array()) return out;
  for (const auto& el : value) {
    if (!el.is_object()) continue;
    // The try sits inside the loop so that reading goes on after a throw: three entries with a bad
    // second one give two, in their sent order.
    try {
      out.push_back(VetraneVaccination::fromJson(el));
    } catch (const std::exception&) {
      // One bad entry never fails the pet.
    }
  }
  return out;
}

// Only a positive number needs a sign added, since to_string already writes the minus and zero has
// none.
std::string formatVetraneWeightDiffGrams(int grams) { return (grams > 0 ? "+" : "") + std::to_string(grams) + " g"; }

std::vector<VetraneWeightRecord> vetraneWeightsByDate(const std::vector<VetraneWeightRecord>& records) {
  auto sorted = records;
  // Text order matches time order only while the dates share one layout, as "2024-05-09" sorts
  // before "2024-05-10". Records with equal dates keep their incoming order, which decides which
  // of them counts as newest below.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
  return sorted;
}

std::optional<int> vetraneWeightDiffSincePrevious(const std::vector<VetraneWeightRecord>& records) {
  // This guard also protects the index below: with a single record, size() - 2 would wrap around
  // to a huge unsigned number.
  if (records.size() < 2) return std::nullopt;
  const auto sorted = vetraneWeightsByDate(records);
  // Weighings of 4000, 4100 and 4080 g in date order give 4080 - 4100 = -20; older records play no
  // part.
  return sorted.back().weightGrams - sorted[sorted.size() - 2].weightGrams;
}

}  // namespace vantrel
