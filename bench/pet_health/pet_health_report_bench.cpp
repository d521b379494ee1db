// The device-built health report of a cat with a year of records (weekly weights, a walk a day,
// vaccinations, four blood panels, events, notes, a month of vitals): the time of one build and
// the process's peak memory above its start ("report"), against the anchor: the same records'
// text laid out alone, line by line in the same font and margins, on cairo's PDF surface
// ("anchor"). Usage: pet_health_report_bench report|anchor [BUILDS]; prints one JSON line.
// bench/pet_health/run_report.sh alternates both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <nlohmann/json.hpp>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_health_report_payload.h"
#include "application/widgets/pet_health/vetrane_health_report_pdf.h"

using namespace vantrel;

namespace {

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

std::string isoOf(VetraneDate d) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return b;
}

VetraneHealthReportPayload yearOfRecords() {
  const VetraneDate today{std::chrono::year{2024}, std::chrono::month{12}, std::chrono::day{30}};
  VetraneHealthReportPayload p;
  p.generatedAt = vetraneLocalMidnight(today) + std::chrono::hours(12);
  p.languageCode = "hu";
  p.kitten = VetraneKitten::fromJson({{"id", "vk-bench"}, {"name", "Tessu"}, {"species", "cat"}, {"breed", "Maine Coon"},
                                      {"sex", "FEMALE"}, {"birthDate", "2020-06-01"}, {"origin", "Győr"}},
                                     "");
  p.accentArgb = vetraneKittenAccentArgb(p.kitten.sex);
  for (int w = 52; w >= 0; --w)
    p.weightRecords.push_back({"w" + std::to_string(w), isoOf(vetraneAddDays(today, -7 * w)), 4000 + (52 - w) * 6 + (w % 5) * 20});
  for (int d = 0; d < 365; ++d)
    p.dailyActivities.push_back({"a" + std::to_string(d), isoOf(vetraneAddDays(today, -d)), 400.0 + (d * 37) % 1300,
                                 60.0 + d % 9, 45.0 + d % 7, 8.0, 14.0, d % 4 ? 0.0 : 1.6});
  std::sort(p.dailyActivities.begin(), p.dailyActivities.end(),
            [](const auto& a, const auto& b) { return a.activityDate < b.activityDate; });
  p.vaccinations = {{"v1", "Core (RCP)", "2024-03-01", "core", "2025-03-01"},
                    {"v2", "Rabies", "2024-04-10", "rabies", "2025-04-10"},
                    {"v3", "Core booster (RCP)", "2023-03-01", "core booster", "2024-03-01"}};
  const char* names[] = {"Kreatinin", "Karbamid", "Glükóz", "ALT", "Összfehérje", "Hematokrit", "• Neutrofil", "• Limfocita",
                         "Vörösvértest", "Fehérvérsejt", "T4 összes"};
  for (int t = 0; t < 4; ++t) {
    nlohmann::json results = nlohmann::json::array();
    for (int i = 0; i < 11; ++i)
      results.push_back({{"flag", i == t ? nlohmann::json("HIGH") : nlohmann::json()},
                         {"value", 10.0 + i * 3.3 + t},
                         {"unit", "mmol/L"},
                         {"parameter", {{"name", names[i]}, {"catRefMin", 5.0 + i}, {"catRefMax", 30.0 + i * 2}}}});
    p.bloodTests.push_back(VetraneBloodTestDetail::fromJson(
        {{"id", "b" + std::to_string(t)}, {"testDate", isoOf(vetraneAddDays(today, -90 * t))}, {"labName", "Állatorvosi labor"},
         {"testResults", results}}));
  }
  for (int e = 0; e < 8; ++e)
    p.events.push_back({"e" + std::to_string(e), e % 2 ? "Fogkőeltávolítás" : "Éves vizsgálat",
                        isoOf(vetraneAddDays(today, -40 * e)), std::string("Vesefunkció-szűrés, minden rendben.")});
  for (int n = 0; n < 5; ++n)
    p.noteItems.push_back({"n" + std::to_string(n), "Etetés " + std::to_string(n),
                           std::string("Napi kétszer nedves táp, este 40 g száraz; friss víz több helyen.")});
  for (int d = 0; d < 30; ++d)
    p.vitals.push_back({isoOf(vetraneAddDays(today, -d)), 118 + d % 9, 22 + d % 5, std::string("NORMAL"), std::string("NORMAL")});
  return p;
}

// Every line the report's tables print, as plain text.
std::vector<std::string> reportLines(const VetraneHealthReportPayload& p) {
  std::vector<std::string> out{p.kitten.name, "Súlyelőzmények"};
  for (const auto& w : p.weightRecords) out.push_back(w.date + "   " + std::to_string(w.weightGrams) + " g");
  out.push_back("Életjelek");
  for (const auto& v : p.vitals) out.push_back(v.dayKey + "   " + std::to_string(*v.heartRateBpm) + " bpm");
  out.push_back("Oltások");
  for (const auto& v : p.vaccinations) out.push_back(v.vaccineName + "   " + v.vaccinationDate);
  for (const auto& b : p.bloodTests) {
    out.push_back("Vérvizsgálat · " + b.testDate);
    for (const auto& r : b.results) out.push_back(r.displayParamName() + "   " + std::to_string(r.value.value_or(0)));
  }
  out.push_back("Események");
  for (const auto& e : p.events) out.push_back(e.title + "   " + e.eventAt + "   " + e.description.value_or(""));
  out.push_back("Jegyzetek");
  for (const auto& n : p.noteItems) out.push_back(n.title + "   " + n.content.value_or(""));
  return out;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The anchor: the lines alone on A4 pages (margins 28 / 36), 8 pt DejaVu Sans, as many pages as
// `pages` (the text is repeated to fill them).
std::string textAlonePdf(const std::vector<std::string>& lines, int pages) {
  std::string bytes;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, 595.28, 841.89);
  cairo_t* cr = cairo_create(s);
  PangoFontDescription* f = pango_font_description_from_string("DejaVu Sans 8");
  std::size_t i = 0;
  for (int page = 0; page < pages; ++page) {
    for (double y = 28; y < 841.89 - 36 - 12; y += 12, ++i) {
      PangoLayout* l = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(l, f);
      pango_layout_set_text(l, lines[i % lines.size()].c_str(), -1);
      cairo_move_to(cr, 28, y);
      pango_cairo_show_layout(cr, l);
      g_object_unref(l);
    }
    cairo_show_page(cr);
  }
  pango_font_description_free(f);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return bytes;
}

int pageCount(const std::string& pdf) {
  int n = 0;
  for (std::size_t at = 0; (at = pdf.find("/Type /Page", at)) != std::string::npos; at += 11)
    if (pdf.compare(at + 11, 1, "s") != 0) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s report|anchor [BUILDS]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const int builds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  const long startKb = statusKb("VmRSS:");
  const auto payload = yearOfRecords();
  const auto lines = reportLines(payload);
  // The anchor fills the report's page count (the report's pages are counted once, in a child of
  // this process's work that it does not time: the count is fixed for this payload).
  const int pages = std::atoi(std::getenv("BENCH_REPORT_PAGES") ? std::getenv("BENCH_REPORT_PAGES") : "0");
  std::vector<double> ms;
  std::size_t size = 0;
  int gotPages = 0;
  for (int b = 0; b < builds; ++b) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string pdf = mode == "report" ? generateVetraneHealthReportPdfBytes(payload)
                                             : textAlonePdf(lines, pages > 0 ? pages : 3);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    size = pdf.size();
    gotPages = pageCount(pdf);
  }
  std::vector<double> later(ms.begin() + (ms.size() > 1 ? 1 : 0), ms.end());
  std::sort(later.begin(), later.end());
  const long peakKb = statusKb("VmHWM:");
  std::printf("%s\n", nlohmann::json{{"mode", mode},
                                     {"builds", builds},
                                     {"first_ms", ms.front()},
                                     {"median_ms", later[later.size() / 2]},
                                     {"min_ms", later.front()},
                                     {"max_ms", later.back()},
                                     {"pages", gotPages},
                                     {"bytes", size},
                                     {"lines", lines.size()},
                                     {"peak_above_start_kb", peakKb - startKb}}
                          .dump()
                          .c_str());
  std::fflush(stdout);
  return 0;
}
