#pragma once
// File kinds by extension (case-insensitive), as the share road and the media views tell them.
#include <string>

namespace vantrel {

bool isVideoPath(const std::string& path);  // .mp4 .mov .webm .mkv
bool isImagePath(const std::string& path);  // .jpg .jpeg .png .gif .webp .bmp .heic .heif
bool isAudioPath(const std::string& path);  // .mp3 .m4a .aac .ogg .oga .opus .wav .flac
bool isApkPath(const std::string& path);    // .apk

}  // namespace vantrel
