/*
 * Shows the performance monitor's figures as a large frame rate, a sparkline, a table of metrics
 * and a list of recent samples. The constructor builds the fixed widgets, registers a listener
 * with the shared monitor and calls show once with the latest snapshot; from then on the listener
 * calls show for each snapshot it is given. show takes the current figures from that snapshot but
 * reads the history from the monitor itself. The copy button bypasses the widgets and turns the
 * monitor's data into JSON at the moment of the click.
 */
#include "application/screens/diagnostics/settings_performance_live_screen.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/widgets/diagnostics/live_perf_hud.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The frame rate colours need both classes on the label: perf-live-fps stays on it, and show swaps
// the level class.
void installLiveStyles() {
  installStyleSheetOnce(R"css(
    .perf-live-fps { font-size: 40px; font-weight: 800; }
    .perf-live-fps.perf-good { color: #34C759; }
    .perf-live-fps.perf-warn { color: #FF9F0A; }
    .perf-live-fps.perf-bad { color: #FF3B30; }
    .perf-live-value { font-family: monospace; font-weight: 700; font-size: 12px; }
    .perf-live-key { font-size: 12px; color: alpha(@theme_fg_color, 0.7); }
    .perf-live-help { font-size: 11px; color: alpha(@theme_fg_color, 0.55); }
    .perf-live-line { font-family: monospace; font-size: 10px; }
    .perf-live-heading { font-weight: 700; }
    .perf-live-copy { background-image: none; background-color: alpha(#7C6FF0, 0.16); color: #7C6FF0; border: none;
                      border-radius: 12px; padding: 8px 16px; font-weight: 600; }
  )css");
}

// The order here is a contract with the texts array in show, which is matched by index. A label
// added here needs a text at the same position there, or show would read past the end of that
// array.
const char* const kMetricLabels[] = {"UI jank / raster", "Build / raster avg", "Image cache", "Socket in / out",
                                     "API p95", "Battery", "App", "Display"};

// A missing reading becomes a dash, while a measured zero is still printed as 0.
std::string orDash(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("\u2014"); }

}  // namespace

FpsSparkline::FpsSparkline() { set_size_request(-1, 56); }

// queue_draw merely schedules a repaint; on_draw later reads the stored values, so they are kept
// as a member.
void FpsSparkline::setValues(std::vector<std::int64_t> values) {
  values_ = std::move(values);
  queue_draw();
}

// The scale puts 60 fps at the top edge and 0 at the bottom. With w = 300, h = 56 and n = 61,
// point 30 with v = 45 lands at x = 30 * 300 / 60 = 150 and y = 56 - 0.75 * 56 = 14. Values from
// 61 to 90 give a negative y, above the area, and larger ones count as 90. A single point gets x =
// 0, which avoids dividing by zero.
std::pair<double, double> FpsSparkline::pointAt(std::size_t i, std::size_t n, std::int64_t v, double w, double h) {
  const double x = n > 1 ? static_cast<double>(i) * w / static_cast<double>(n - 1) : 0;
  const double clamped = static_cast<double>(std::clamp<std::int64_t>(v, 0, 90));
  return {x, h - (clamped / 60.0) * h};
}

bool FpsSparkline::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height(), r = 12;
  // Traces a rounded rectangle clockwise from the top right corner. Cairo's y axis points down, so
  // -M_PI / 2 is the top of a circle, and each arc is joined to the previous one by a straight
  // line, which forms the sides.
  cr->begin_new_sub_path();
  cr->arc(w - r, r, r, -M_PI / 2, 0);
  cr->arc(w - r, h - r, r, 0, M_PI / 2);
  cr->arc(r, h - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.10);
  cr->fill();
  // A line needs two points. With fewer, the tinted background painted above is the whole picture.
  if (values_.size() < 2) return true;
  cr->set_source_rgb(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0);
  cr->set_line_width(1.6);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const auto [x, y] = pointAt(i, values_.size(), values_[i], w, h);
    if (i == 0) cr->move_to(x, y);
    else cr->line_to(x, y);
  }
  cr->stroke();
  return true;
}

// ordered_json writes the keys in the order they are inserted, so the output starts with the
// version. Setting history to an array before the loop makes an empty history come out as []
// instead of a missing key.
std::string livePerfCopyText(const LivePerfSnapshot& now, const std::deque<LivePerfSnapshot>& history) {
  nlohmann::ordered_json j;
  j["version"] = appVersion();
  j["now"] = now.toJson();
  j["history"] = nlohmann::ordered_json::array();
  for (const auto& s : history) j["history"].push_back(s.toJson());
  return j.dump();
}

SettingsPerformanceLiveScreen::SettingsPerformanceLiveScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  installLiveStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);

  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  fps_.get_style_context()->add_class("perf-live-fps");
  head->pack_start(fps_, Gtk::PACK_SHRINK);
  auto* unit = Gtk::make_managed<Gtk::Label>("fps");
  unit->set_valign(Gtk::ALIGN_END);
  unit->set_margin_bottom(8);
  head->pack_start(*unit, Gtk::PACK_SHRINK);
  memory_.get_style_context()->add_class("perf-live-value");
  head->pack_end(memory_, Gtk::PACK_SHRINK);
  panel->pack_start(*head, Gtk::PACK_SHRINK);
  panel->pack_start(sparkline_, Gtk::PACK_SHRINK);
  // The rows are created once and kept; show just replaces the text of the value labels collected
  // in values_.
  for (const char* label : kMetricLabels) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* key = Gtk::make_managed<Gtk::Label>(label);
    key->get_style_context()->add_class("perf-live-key");
    row->pack_start(*key, Gtk::PACK_SHRINK);
    auto* value = Gtk::make_managed<Gtk::Label>();
    value->get_style_context()->add_class("perf-live-value");
    // A value too long for the row loses its beginning and keeps its end.
    value->set_ellipsize(Pango::ELLIPSIZE_START);
    row->pack_end(*value, Gtk::PACK_SHRINK);
    values_.push_back(value);
    panel->pack_start(*row, Gtk::PACK_SHRINK);
  }
  column->pack_start(*Gtk::make_managed<SettingsSurface>(*panel, SettingsInsets{14, 14, 14, 14}), Gtk::PACK_SHRINK);

  auto* help = Gtk::make_managed<Gtk::Label>(
      tr(hu,
         "Log: journalctl --user -f | grep VantrelPerf, or the terminal that started the app. Server: Diagnostic "
         "upload, then GET /api/admin/perf-live.",
         "Napló: journalctl --user -f | grep VantrelPerf, vagy az alkalmazást indító terminál. Szerver: feltöltés be, "
         "majd GET /api/admin/perf-live."));
  help->get_style_context()->add_class("perf-live-help");
  help->set_xalign(0);
  help->set_line_wrap(true);
  help->set_max_width_chars(1);
  column->pack_start(*Gtk::make_managed<SettingsSurface>(*help, SettingsInsets{12, 12, 12, 12}), Gtk::PACK_SHRINK);

  copy_.set_label(tr(hu, "Copy last 60s as JSON", "Utolsó 60 mp másolása JSON-ként"));
  copy_.get_style_context()->add_class("perf-live-copy");
  copy_.signal_clicked().connect([this] {
    auto& m = LivePerfMonitor::instance();
    Gtk::Clipboard::get()->set_text(livePerfCopyText(m.latest(), m.history()));
    AppToast::success(this, tr(hu_, "Copied to clipboard", "Vágólapra másolva"));
  });
  column->pack_start(copy_, Gtk::PACK_SHRINK);

  auto* heading = Gtk::make_managed<Gtk::Label>(tr(hu, "Last samples", "Utolsó minták"));
  heading->get_style_context()->add_class("perf-live-heading");
  heading->set_xalign(0);
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  column->pack_start(samples_, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Live performance", "Élő teljesítmény"), *scroller),
             Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
  // Registered last because show writes to the widgets built above. The direct call after it fills
  // the page without waiting for the next snapshot.
  listener_ = LivePerfMonitor::instance().addListener([this](const LivePerfSnapshot& s) { show(s); });
  show(LivePerfMonitor::instance().latest());
}

// The listener captures this and the monitor is shared beyond the page, so it must be removed
// here; otherwise the next snapshot would call into a destroyed page.
SettingsPerformanceLiveScreen::~SettingsPerformanceLiveScreen() { LivePerfMonitor::instance().removeListener(listener_); }

std::vector<std::string> SettingsPerformanceLiveScreen::metricValues() const {
  std::vector<std::string> out;
  for (const auto* v : values_) out.push_back(v->get_text());
  return out;
}

std::size_t SettingsPerformanceLiveScreen::sampleLineCount() const { return samples_.get_children().size(); }

void SettingsPerformanceLiveScreen::show(const LivePerfSnapshot& s) {
  const auto& history = LivePerfMonitor::instance().history();
  fps_.set_text(std::to_string(s.fps));
  auto ctx = fps_.get_style_context();
  // The previous level is not remembered, so the three classes are all taken off before the new
  // one goes on. Two left together would compete for the colour.
  for (const char* cls : {"perf-good", "perf-warn", "perf-bad"}) ctx->remove_class(cls);
  ctx->add_class(liveFpsClass(s.fps));
  memory_.set_text(s.rssBytes ? DeviceInfo::formatByteCount(*s.rssBytes) : "\u2014");
  std::vector<std::int64_t> fps;
  for (const auto& h : history) fps.push_back(h.fps);
  sparkline_.setValues(std::move(fps));
  const std::string display = DeviceInfo::screenResolutionDetailSync();
  const std::string texts[] = {
      std::to_string(s.jankUi) + " / " + std::to_string(s.jankRaster),
      orDash(s.buildAvgMs) + " / " + orDash(s.rasterAvgMs) + " ms",
      s.imageBytes ? DeviceInfo::formatByteCount(*s.imageBytes) + " (" + std::to_string(s.imageCount.value_or(0)) + ")"
                   : std::string("\u2014"),
      std::to_string(s.sockIn) + " / " + std::to_string(s.sockOut) + " per s",
      s.apiP95Ms ? std::to_string(*s.apiP95Ms) + " ms (n=" + std::to_string(s.apiSamples) + ")" : std::string("\u2014"),
      "\u2014",
      appVersionLabel(),
      display.empty() ? std::string("\u2014") : display,
  };
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i]->set_text(texts[i]);
  for (auto* child : samples_.get_children()) {
    samples_.remove(*child);
    delete child;
  }
  std::size_t shown = 0;
  // Walks the history from its back and stops after 20 lines or at the front, whichever comes
  // first. With 60 samples it lists indexes 59 down to 40, while the sparkline above plots the
  // full history front to back.
  for (auto it = history.rbegin(); it != history.rend() && shown < 20; ++it, ++shown) {
    auto* line = Gtk::make_managed<Gtk::Label>(it->toLogLine());
    line->get_style_context()->add_class("perf-live-line");
    line->set_xalign(0);
    samples_.pack_start(*line, Gtk::PACK_SHRINK);
  }
  // New GTK 3 widgets start hidden, so the fresh lines need this call to appear.
  samples_.show_all();
}

}  // namespace vantrel
