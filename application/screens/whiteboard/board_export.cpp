/*
 * Turns the board into a PNG in the private folder and then copies that file to a place the user
 * picks. exportBoardPng() paints, encodes and writes without waiting, and reports failure as an
 * empty result. saveBoardPngToDevice() takes the resulting path, suspends while the dialog is
 * open, and shows a toast only if the screen stayed mapped meanwhile.
 */
#include "application/screens/whiteboard/board_export.h"

#include <cairomm/surface.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "application/e2e/media/e2e_private_files.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/whiteboard/board_canvas.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

// Holds an empty function until a test sets one; saveBoardPngToDevice() falls back to the system
// dialog while it is empty.
BoardSaveDialog& saveDialogOverride() {
  static BoardSaveDialog d;
  return d;
}

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

platform::Task<std::optional<std::string>> systemSaveDialog(Gtk::Widget* context, std::string suggested) {
  auto chooser = Gtk::FileChooserNative::create("Save board", Gtk::FILE_CHOOSER_ACTION_SAVE);
  chooser->set_current_name(suggested);
  chooser->set_do_overwrite_confirmation(true);
  // `chooser` lives in this coroutine's frame, so it stays alive until the answer arrives.
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

}  // namespace

void setBoardSaveDialogForTesting(BoardSaveDialog dialog) { saveDialogOverride() = std::move(dialog); }

std::optional<std::filesystem::path> exportBoardPng(BoardCanvas* canvas) {
  if (!canvas || !canvas->get_mapped()) return std::nullopt;
  const BoardRect f = canvas->layout().frame;
  if (f.width <= 0 || f.height <= 0) return std::nullopt;
  // Rounded to whole pixels: a width of 400.3 gives 800.6 and so 801. The context is scaled by the
  // same ratio, which lets the painter keep to logical units.
  const int pw = static_cast<int>(std::lround(f.width * kBoardExportPixelRatio));
  const int ph = static_cast<int>(std::lround(f.height * kBoardExportPixelRatio));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pw, ph);
  {
    auto cr = Cairo::Context::create(surface);
    cr->scale(kBoardExportPixelRatio, kBoardExportPixelRatio);
    paintBoardFrame(cr, f.width, f.height, canvas->paintInput());
  }
  // Pending drawing must reach the surface's memory before it is encoded.
  surface->flush();
  std::string bytes;
  try {
    // Cairo may deliver the PNG in several pieces, so each call appends.
    surface->write_to_png_stream([&bytes](const unsigned char* data, unsigned int length) {
      bytes.append(reinterpret_cast<const char*>(data), length);
      return CAIRO_STATUS_SUCCESS;
    });
  } catch (const std::exception& e) {
    g_warning("Board export not encoded: %s", e.what());
    return std::nullopt;
  }
  if (bytes.empty()) return std::nullopt;
  try {
    auto path = E2ePrivateFiles::dir() / ("board_export_" + std::to_string(nowMs()) + ".png");
    std::error_code ec;
    // Two exports within one millisecond would get the same name; the later one then takes a fresh
    // path instead.
    if (std::filesystem::exists(path, ec)) path = E2ePrivateFiles::newPath("board_export_", ".png");
    E2ePrivateFiles::writeExclusive(path, bytes);
    return path;
  } catch (const std::exception& e) {
    g_warning("Board export not written: %s", e.what());
    return std::nullopt;
  }
}

// The comparison is exact and case-sensitive: "plan" becomes "plan.png" and "plan.PNG" becomes
// "plan.PNG.png".
std::string boardSavePath(std::string chosen) {
  const std::string ext = ".png";
  if (chosen.size() < ext.size() || chosen.compare(chosen.size() - ext.size(), ext.size(), ext) != 0) chosen += ext;
  return chosen;
}

platform::Task<bool> saveBoardPngToDevice(Gtk::Widget* screen, std::filesystem::path png) {
  // `screen` may be destroyed while the dialog is open. The shared flag outlives it, and once an
  // unmap has cleared it the pointer is not used again.
  auto alive = std::make_shared<bool>(true);
  sigc::connection gone;
  if (screen) gone = screen->signal_unmap().connect([alive] { *alive = false; });
  bool saved = false;
  std::string message;
  try {
    const std::string suggested = "board_" + std::to_string(nowMs()) + ".png";
    auto asking = saveDialogOverride() ? saveDialogOverride()(screen, suggested) : systemSaveDialog(screen, suggested);
    const std::optional<std::string> chosen = co_await std::move(asking);
    // A cancel is not an error, so it ends without a toast.
    if (!chosen) {
      gone.disconnect();
      co_return false;
    }
    const std::string target = boardSavePath(*chosen);
    std::filesystem::copy_file(png, target, std::filesystem::copy_options::overwrite_existing);
    message = "Saved to " + target;
    saved = true;
  } catch (const std::exception& e) {
    g_debug("Board save failed: %s", e.what());
    message = "Could not save the board";
  }
  gone.disconnect();
  // The private copy has done its work.
  std::error_code ec;
  std::filesystem::remove(png, ec);
  if (*alive && screen) {
    if (saved) AppToast::success(screen, message);
    else AppToast::error(screen, message);
  }
  co_return saved;
}

}  // namespace vantrel
