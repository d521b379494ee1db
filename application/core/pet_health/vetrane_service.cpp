/*
 * Sends the pet-health requests through the shared ApiClient and turns the answers into records,
 * raw JSON objects or, for the report, bytes. List answers follow one rule: a missing or null list
 * is empty, while a list of another type raises ParseError. The pet list takes two steps:
 * listKittensRaw() yields the objects, and completeKittens() parses them and asks getValidations
 * for nothing but the pets listed without vaccinations. Failures reach the caller, except in that
 * last lookup, where they are swallowed.
 */
#include "application/core/pet_health/vetrane_service.h"

#include "application/core/data/state_io.h"
#include "application/core/transport/api_client.h"
#include "application/models/common/parse_error.h"
#include "platform/async/task.h"
#include "platform/http/request.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

std::string vetraneServerOrigin() {
  return platform::prefs::Preferences::instance().getString("vetrane_server_origin").value_or("");
}

platform::Task<VetraneStatus> VetraneService::getStatus() {
  // The coroutine holds its own reference to the client, so the request does not depend on this
  // service object outliving the wait; the other requests do the same.
  auto api = api_;
  auto call = apiGet(*api, "/api/vetrane/status");
  const auto res = co_await std::move(call);
  co_return VetraneStatus::fromJson(res.data);
}

platform::Task<std::vector<VetraneWeightDiff>> VetraneService::getWeightDiffs() {
  auto api = api_;
  auto call = apiGet(*api, "/api/vetrane/weight-diffs");
  const auto res = co_await std::move(call);
  // find() on a JSON array simply finds nothing, so without this check a body of [] would pass as
  // "no weight changes".
  if (!res.data.is_object()) throw ParseError(ParseError::Kind::type, "weight-diffs", "", "not an object");
  std::vector<VetraneWeightDiff> out;
  const auto it = res.data.find("diffs");
  if (it == res.data.end() || it->is_null()) co_return out;
  if (!it->is_array()) throw ParseError(ParseError::Kind::type, "weight-diffs", "diffs", "not a list");
  // Read once before the loop, so the records of one answer share the same origin.
  const auto origin = vetraneServerOrigin();
  for (const auto& d : *it) out.push_back(VetraneWeightDiff::fromJson(d, origin));
  co_return out;
}

namespace {

std::string kittenPath(const std::string& id) { return "/api/vetrane/kittens/" + platform::http::pathSegment(id); }

// Hands back the same body by reference so that it can be used inline; the result is valid only
// while that body lives.
const nlohmann::json& requireObject(const nlohmann::json& body, const char* what) {
  if (!body.is_object()) throw ParseError(ParseError::Kind::type, what, "", "not an object");
  return body;
}

}  // namespace

platform::Task<std::vector<nlohmann::json>> VetraneService::listKittensRaw() {
  auto api = api_;
  auto call = apiGet(*api, "/api/vetrane/kittens");
  auto res = co_await std::move(call);
  requireObject(res.data, "kittens");
  std::vector<nlohmann::json> out;
  const auto it = res.data.find("kittens");
  if (it == res.data.end() || it->is_null()) co_return out;
  if (!it->is_array()) throw ParseError(ParseError::Kind::type, "kittens", "kittens", "not a list");
  for (auto& k : *it) {
    // One bad entry fails the whole list; no partial list is returned.
    if (!k.is_object()) throw ParseError(ParseError::Kind::type, "kittens", "kittens", "not an object");
    out.push_back(std::move(k));
  }
  co_return out;
}

namespace {

// Both parameters are taken by value, so they live in the coroutine while it waits; the copied
// service shares the same client.
platform::Task<VetraneKitten> completeOne(VetraneService service, VetraneKitten k) {
  if (!k.vaccinations.empty()) co_return k;
  // Caught per pet, so one failed lookup costs that pet its vaccinations and does not fail the
  // whole batch.
  try {
    auto call = service.getVaccinations(k.id);
    auto list = co_await std::move(call);
    if (!list.empty()) co_return k.withVaccinations(std::move(list));
  } catch (const std::exception&) {
    // The pet stays as listed.
  }
  co_return k;
}

}  // namespace

platform::Task<std::vector<VetraneKitten>> VetraneService::completeKittens(std::vector<nlohmann::json> raw) {
  const auto origin = vetraneServerOrigin();
  std::vector<platform::Task<VetraneKitten>> tasks;
  // fromJson runs here, before completeOne starts, so an object that cannot be parsed fails the
  // whole call and is not caught per pet. Of three pets with one listed without vaccinations, only
  // that one causes a further request.
  for (const auto& j : raw) tasks.push_back(completeOne(*this, VetraneKitten::fromJson(j, origin)));
  auto all = platform::whenAll(std::move(tasks));
  auto pets = co_await std::move(all);
  co_return pets;
}

platform::Task<nlohmann::json> VetraneService::getKittenRaw(std::string id) {
  auto api = api_;
  auto call = apiGet(*api, kittenPath(id));
  auto res = co_await std::move(call);
  requireObject(res.data, "kitten");
  // The explicit move is needed because a member of a local is not moved implicitly on return;
  // without it the whole JSON tree would be copied.
  co_return std::move(res.data);
}

platform::Task<VetraneBloodTestDetail> VetraneService::getBloodTest(std::string kittenId, std::string testId) {
  auto api = api_;
  auto call = apiGet(*api, kittenPath(kittenId) + "/bloodtests/" + platform::http::pathSegment(testId));
  const auto res = co_await std::move(call);
  co_return VetraneBloodTestDetail::fromJson(requireObject(res.data, "bloodtest"));
}

platform::Task<VetraneBloodTestInterpretation> VetraneService::getBloodTestInterpretation(std::string kittenId,
                                                                                       std::string testId) {
  auto api = api_;
  auto call = apiGet(*api, kittenPath(kittenId) + "/bloodtests/" + platform::http::pathSegment(testId) + "/interpretation");
  const auto res = co_await std::move(call);
  const auto& body = requireObject(res.data, "interpretation");
  const auto it = body.find("interpretation");
  // Accepts two shapes: {"interpretation": {...}} is read from the inner object, while a body
  // where that key is absent or holds, say, a string is read as a whole.
  co_return VetraneBloodTestInterpretation::fromJson(it != body.end() && it->is_object() ? *it : body);
}

// The language match is exact: "hu" requests "hu", and everything else, "HU" and "de" included,
// requests "en".
platform::Task<std::string> VetraneService::downloadHealthReportPdf(std::string kittenId, std::string languageCode) {
  auto api = api_;
  // The language is one of two fixed codes, so it goes into the query as it is.
  const std::string locale = languageCode == "hu" ? "hu" : "en";
  auto call = apiGetBytes(*api, kittenPath(kittenId) + "/health-report.pdf?locale=" + locale, std::size_t{32} << 20);
  auto res = co_await std::move(call);
  co_return std::move(res.body);
}

platform::Task<std::vector<VetraneVaccination>> VetraneService::getVaccinations(std::string id) {
  auto api = api_;
  auto call = apiGet(*api, kittenPath(id) + "/vaccinations");
  const auto res = co_await std::move(call);
  co_return parseVaccinationList(res.data);
}

platform::Task<std::vector<VetraneHealthSummary>> VetraneService::getHealthSummaries(std::string id) {
  auto api = api_;
  // The limit is left to the server; a longer answer would not be cut here.
  auto call = apiGet(*api, kittenPath(id) + "/health-summaries", {{"limit", "52"}});
  const auto res = co_await std::move(call);
  requireObject(res.data, "health-summaries");
  std::vector<VetraneHealthSummary> out;
  const auto it = res.data.find("summaries");
  if (it == res.data.end() || it->is_null()) co_return out;
  if (!it->is_array()) throw ParseError(ParseError::Kind::type, "health-summaries", "summaries", "not a list");
  for (const auto& s : *it) {
    if (!s.is_object()) throw ParseError(ParseError::Kind::type, "health-summaries", "summaries", "not an object");
    out.push_back(VetraneHealthSummary::fromJson(s));
  }
  co_return out;
}

platform::Task<VetraneService::SensitiveFields> VetraneService::getKittenSensitiveFields(std::string id) {
  auto api = api_;
  auto call = apiGet(*api, kittenPath(id) + "/sensitive");
  const auto res = co_await std::move(call);
  requireObject(res.data, "sensitive");
  // An absent, null or non-string value becomes nullopt instead of an error, so a number sent as
  // the chip's value reads as none.
  auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = res.data.find(key);
    return it != res.data.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
  };
  co_return SensitiveFields{text("microchipNumber"), text("passportNumber")};
}

platform::Task<VetraneWeightRecord> VetraneService::addWeight(std::string id, int grams) {
  auto api = api_;
  auto call = apiPost(*api, kittenPath(id) + "/weights", nlohmann::json{{"weightGrams", grams}});
  const auto res = co_await std::move(call);
  // The record comes from the server's answer, not from the grams passed in.
  co_return VetraneWeightRecord::fromJson(requireObject(res.data, "weight"));
}

}  // namespace vantrel
