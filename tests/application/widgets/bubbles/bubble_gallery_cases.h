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

}  // namespace bubblegallery
