/*
 * Lets the user decide what becomes of a finished report: save a copy, open it, or neither. The
 * dialog's answer comes back as a string inside a std::any, and saving then asks a chooser for the
 * target and copies the file there. The result keeps its defaults when the report was opened,
 * recorded or left alone; a failed copy sets the flag and a good one fills in the note. A static
 * override lets tests answer in place of the system's chooser.
 */
#include "application/screens/pet_health/vetrane_health_report_hand_off.h"

#include <fcntl.h>
#include <unistd.h>

#include <any>
#include <fstream>

#include <glib.h>
#include <gtkmm/filechoosernative.h>

#include "application/screens/pet_health/pet_health_kit.h"
#include "application/screens/pet_health/vetrane_health_report_export.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

VetraneHealthReportSaveChooser& reportSaveChooserOverride() {
  static VetraneHealthReportSaveChooser c;
  return c;
}

platform::Task<std::optional<std::string>> reportSystemSaveChooser(Gtk::Widget* context, std::string suggested) {
  auto chooser = Gtk::FileChooserNative::create(petHealthText("Save the health report", "Az egészségügyi jelentés mentése"),
                                                Gtk::FILE_CHOOSER_ACTION_SAVE, petHealthText("Save", "Mentés"),
                                                petHealthText("Cancel", "Mégse"));
  chooser->set_current_name(suggested);
  // The question about replacing a file has to be put here, as the later rename replaces an
  // existing one without asking.
  chooser->set_do_overwrite_confirmation(true);
  auto pdf = Gtk::FileFilter::create();
  pdf->set_name("PDF");
  pdf->add_mime_type("application/pdf");
  chooser->add_filter(pdf);
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

}  // namespace

void setVetraneHealthReportSaveChooserForTests(VetraneHealthReportSaveChooser chooser) {
  reportSaveChooserOverride() = std::move(chooser);
}

bool saveVetraneHealthReportCopy(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  // A target such as "reports/" has no file name and is turned down before a part file is created.
  if (!in || to.filename().empty()) return false;
  char suffix[16];
  g_snprintf(suffix, sizeof suffix, "%08x", g_random_int());
  // The part file sits in the target's own folder because rename does not work across file
  // systems. A target "a.pdf" gets a part name like ".a.pdf.part-0a1b2c3d".
  const fs::path part = to.parent_path() / ("." + to.filename().string() + ".part-" + suffix);
  // The rename keeps the part file's mode, so the saved copy ends up as 0600 too.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  char buf[65536];
  // The last read comes up short and sets the stream's end and fail flags, yet gcount still counts
  // its bytes. A file of 100000 bytes takes a read of 65536 and one of 34464, after which the loop
  // ends.
  while (ok && in) {
    in.read(buf, sizeof buf);
    // A write may take fewer bytes than offered, so done moves on until the chunk is out; an
    // interrupted call is repeated.
    for (std::streamsize done = 0, n = in.gcount(); ok && done < n;) {
      const auto w = ::write(fd, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  // A read error ends the loop as the end of the file does; eof tells the two apart.
  ok = ok && in.eof() && ::fsync(fd) == 0;
  // The close stands first in the expression, so the descriptor is closed even when ok is already
  // false.
  ok = ::close(fd) == 0 && ok;
  // The chosen name is replaced only by a complete copy.
  if (ok) ok = ::rename(part.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(part.c_str());
  return ok;
}

platform::Task<VetraneHealthReportHandOff> handOnVetraneHealthReport(Gtk::Widget* context, fs::path file,
                                                                      std::string subject) {
  if (vetraneHealthReportShareRecorded()) {
    shareVetraneHealthReportFile(file, subject);
    co_return VetraneHealthReportHandOff{};
  }
  AppDialogSpec spec;
  spec.title = petHealthText("Health report", "Egészségügyi jelentés");
  spec.message = subject + "\n" +
                 petHealthText("Save the PDF where you choose, or open it in your PDF viewer.",
                               "Mentsd a PDF-et, ahová szeretnéd, vagy nyisd meg a PDF-nézőben.");
  spec.iconName = "document-save-symbolic";
  spec.actions = {
      {petHealthText("Save as…", "Mentés másként…"), [] { closeAppDialog(std::string("save")); },
       AppDialogActionStyle::primary},
      {petHealthText("Open", "Megnyitás"), [] { closeAppDialog(std::string("open")); }, AppDialogActionStyle::text},
      {petHealthText("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel},
  };
  auto asking = showAppDialog(context, std::move(spec));
  const std::any answer = co_await std::move(asking);
  // The pointer form gives null instead of throwing when the answer holds no string, which is how
  // a dialog closed without a choice arrives.
  const auto* choice = std::any_cast<std::string>(&answer);
  if (!choice) co_return VetraneHealthReportHandOff{};
  if (*choice == "open") {
    shareVetraneHealthReportFile(file, subject);
    co_return VetraneHealthReportHandOff{};
  }
  auto& override = reportSaveChooserOverride();
  auto picking = override ? override(context, file.filename().string())
                          : reportSystemSaveChooser(context, file.filename().string());
  const auto where = co_await std::move(picking);
  // Backing out of the chooser is not a failure: the flag stays false and the note empty.
  if (!where) co_return VetraneHealthReportHandOff{};
  if (!saveVetraneHealthReportCopy(file, *where)) {
    AppToast::error(context, petHealthText("The report could not be saved", "A jelentés mentése nem sikerült"));
    co_return VetraneHealthReportHandOff{true, {}};
  }
  co_return VetraneHealthReportHandOff{
      false, petHealthText("saved as ", "mentve: ") + fs::path(*where).filename().string()};
}

}  // namespace vantrel
