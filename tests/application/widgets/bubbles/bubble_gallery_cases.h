#pragma once
// One message of every kind and state, for the gallery and the benchmarks.
#include <chrono>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"

namespace bubblegallery {

struct Case {
  std::string name;
  vantrel::BubbleRowInput input;
};

// `imageA` and `imageB` are local picture files the image tiles show.
std::vector<Case> galleryCases(const std::string& imageA, const std::string& imageB);

// The file cards: audio (voice, own, with a file name and transcript), a PDF, an EPUB, an APK
// with and without its icon, and a generic file; the media URLs are the given local files.
struct FileCardFiles {
  std::string pdf, epub, apk, icon;
};
std::vector<Case> fileCardCases(const FileCardFiles& files);

}  // namespace bubblegallery
