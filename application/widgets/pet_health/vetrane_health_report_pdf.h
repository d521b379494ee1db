#pragma once
// The device-built health report: an A4 PDF drawn with cairo's PDF surface and pango, its own
// page and table flow, in English or Hungarian. The text is set in DejaVu Sans, embedded (as a
// subset), so every Hungarian letter prints.
#include <string>

#include "application/core/pet_health/vetrane_health_report_payload.h"

namespace vantrel {

// The PDF's bytes. Throws when the cached picture does not decode.
std::string generateVetraneHealthReportPdfBytes(const VetraneHealthReportPayload& payload);

// A pet's age at a date, to the nearest half month: "5m", "5.5m", "2y", "1y 3.5m"; "—" before
// the birth.
std::string formatKittenAgeAtDate(VetraneDate birth, VetraneDate at);

}  // namespace vantrel
