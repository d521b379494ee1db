#pragma once
// Handing a written health report on. A desktop has no share sheet: a dialog offers "Save as…"
// (a save chooser; the copy is written beside the chosen name and renamed over it) and "Open"
// (the default PDF viewer). A share recorder set for the tests takes the file instead.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

struct VetraneHealthReportHandOff {
  bool failed = false;  // the copy could not be saved (the user was told)
  std::string note;     // what happened, for the closing toast ("saved as …"); empty: nothing to add
};

platform::Task<VetraneHealthReportHandOff> handOnVetraneHealthReport(Gtk::Widget* context, std::filesystem::path file,
                                                                      std::string subject);

// Writes a copy of `from` at `to`: a part file beside it (created exclusively, 0600, never through
// a link), renamed over `to` once complete. False when anything fails (nothing is left behind).
bool saveVetraneHealthReportCopy(const std::filesystem::path& from, const std::filesystem::path& to);

// Where the save chooser's answer comes from in the tests (none: the system's chooser).
using VetraneHealthReportSaveChooser =
    std::function<platform::Task<std::optional<std::string>>(Gtk::Widget* context, std::string suggested)>;
void setVetraneHealthReportSaveChooserForTests(VetraneHealthReportSaveChooser chooser);

}  // namespace vantrel
