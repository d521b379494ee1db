#pragma once
// Files handed to the app at start on the desktop: `--share-file=<path>` arguments and a small
// JSON hand-off file (`{"createdAt": ISO-8601, "files": [paths]}`) that another program leaves
// in the app's hand-off folder. Reading a hand-off file deletes it. Plain functions, no state.
#include <optional>
#include <string>
#include <vector>

#include "application/core/home/incoming_share.h"

namespace vantrel {

inline constexpr int kDesktopShareHandoffMaxAgeSeconds = 300;

bool desktopSharePendingRequested(const std::vector<std::string>& args);
std::vector<std::string> parseDesktopShareFileArgs(const std::vector<std::string>& args);
std::optional<std::string> parseDesktopShareHandoffArg(const std::vector<std::string>& args);
// $HOME/.local/share/brindlo, or none when HOME is unset or blank.
std::optional<std::string> desktopShareHandoffFolder();
// The default hand-off file in that folder.
std::optional<std::string> defaultDesktopShareHandoffPath();
// Whether `path` names a file inside the hand-off folder (symbolic links resolved, so a link
// that leads out of the folder is outside).
bool isInsideDesktopShareHandoffFolder(const std::string& path);
// The listed paths of the hand-off file; deletes the file. Refuses (with a log line, reading and
// deleting nothing) a file outside the hand-off folder.
std::vector<std::string> readDesktopShareHandoffPaths(const std::string& path);
std::string messageTypeForLocalSharePath(const std::string& path);
// One item for an existing regular file, or none.
std::optional<IncomingShareFile> incomingShareFileFromLocalPath(const std::string& path);
// The shared items of these launch arguments, distinct by normalised path, in argument order
// and then hand-off order.
std::vector<IncomingShareFile> consumeDesktopShareHandoff(const std::vector<std::string>& args);

}  // namespace vantrel
