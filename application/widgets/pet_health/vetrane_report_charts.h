#pragma once
// The device-built health report's charts as PNG pictures, drawn with cairo on an image surface
// (one unit per pixel) and pango: the 720 x 200 area chart with its marker modes, and the
// weight-versus-activity chart of two scales, 720 wide.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_health_report_payload.h"

namespace vantrel {

enum class ReportMarkerMode { all, sparse, none };

// None with fewer than 2 points or when the encoder gives nothing.
std::optional<std::string> renderReportAreaChartPng(std::uint32_t argb, ReportMarkerMode mode,
                                                    const std::vector<ReportChartPoint>& points, bool dots,
                                                    const std::string& title, const std::string& unit,
                                                    const std::string& axisCaption);
// None without weight points or without activity points.
std::optional<std::string> renderReportComparisonChartPng(std::uint32_t argb, int height,
                                                          const ReportWeightActivityComparison& comparison,
                                                          const std::string& title);

// The labelled points of the sparse mode: every index up to 8 values; else the first and last,
// the first smallest and first largest, and every multiple of max(1, n / 6) below the last.
std::set<int> reportSparseMarkerIndices(const std::vector<double>& values);
// 0 decimals from 100 (by magnitude), 1 from 10, else 2.
std::string formatReportChartValue(double v);
// "1.2 km" from 1 km, "0.45 km" below.
std::string formatReportDistanceKm(double km);
// "5/3" for 3 May.
std::string shortReportComparisonDate(VetraneDate d);
// The x labels of the area chart: 0, the last, and every multiple of ceil(n / 4).
std::vector<int> reportAreaChartLabelIndices(int n);
// The comparison's date-label step for a window of `days`.
int reportComparisonLabelStep(int days);

}  // namespace vantrel
