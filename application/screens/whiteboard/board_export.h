#pragma once
// The board as a PNG: the frame's content at two device pixels per logical pixel, written into
// the app's private folder (never a shared temporary folder), and saved where the user chooses.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "platform/async/task.h"

namespace vantrel {

class BoardCanvas;

inline constexpr double kBoardExportPixelRatio = 2.0;

// None when the frame is not laid out (the board still loading) or nothing was encoded.
std::optional<std::filesystem::path> exportBoardPng(BoardCanvas* canvas);
// "/home/u/drawing" gets ".png"; any other ending (".PNG" too) gets it appended.
std::string boardSavePath(std::string chosen);
// The save dialog, the copy and its toast; true when saved.
platform::Task<bool> saveBoardPngToDevice(Gtk::Widget* screen, std::filesystem::path png);

// Tests answer the save dialog here: the chosen path, or none for a cancel.
using BoardSaveDialog = std::function<platform::Task<std::optional<std::string>>(Gtk::Widget*, std::string suggested)>;
void setBoardSaveDialogForTesting(BoardSaveDialog dialog);

}  // namespace vantrel
