#pragma once
// On Ubuntu Touch a received video goes to the phone's own player: a copy in ~/Videos/Vantrel
// (a hard link where the file system allows, reused while its size matches), handed to the Lomiri
// URL dispatcher through gdbus, else through lomiri-url-dispatcher, 8 s each. Copies of
// end-to-end media are listed and deleted at sign-out and at the next start, as the phone's player
// cannot tell when it is done with them.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

// ~/Videos/Vantrel ($HOME read each time); throws "HOME is unavailable" without one.
std::filesystem::path ubuntuTouchVideoFolder();
// Places `file` in the folder under the video's name. `decrypted`: the copy is plaintext of an
// end-to-end file and is listed for deletion. Blocking (a worker's job); throws on a failed copy.
std::filesystem::path placeUbuntuTouchVideo(const std::filesystem::path& file, const MediaInfo& media, bool decrypted);
// Deletes the listed copies of end-to-end media (only files directly in the folder). Never fails.
void removeUbuntuTouchDecryptedVideos();

struct UbuntuTouchDispatch {
  bool accepted = false;
  bool byHelper = false;  // lomiri-url-dispatcher took it after gdbus refused
  std::vector<std::string> notes;  // why each program refused, for the log
};
// Hands the placed file to the URL dispatcher: gdbus first, lomiri-url-dispatcher second.
platform::Task<UbuntuTouchDispatch> dispatchUbuntuTouchVideo(std::filesystem::path placed,
                                                             std::chrono::milliseconds limit = std::chrono::seconds(8));

// The whole hand-off of a fetched video (placing on a worker, then the dispatcher); false when
// neither program took it (the caller then opens it with the desktop's application). Each step
// goes to the field telemetry.
platform::Task<bool> openUbuntuTouchVideo(std::filesystem::path file, MediaInfo media, bool decrypted);

}  // namespace vantrel
