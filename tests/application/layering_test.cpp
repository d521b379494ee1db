// The application's folders form layers: models, then the kernel, then the features, then the
// composition root at the top. An include may only point to the same layer or one below, the
// folders of one layer must not include each other in a circle, nothing includes the root, and
// core/ includes no folder of the features above it. Subsystems (the folders right under a layer,
// such as core/chat with all its sub-folders) include each other at most one way, and the widgets
// include no screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The kernel folders, lowest first, as application/README.md lists them under its heading
// "Kernel folders, lowest first" (one "- folder" line each, relative to application/).
// Everything else under application/ (but models/ and the root) is a feature.
std::vector<std::string> readKernelList() {
  std::ifstream in(testsupport::sourceDir() / "application" / "README.md");
  std::vector<std::string> out;
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      if (inList) break;
      inList = line == "### Kernel folders, lowest first";
      continue;
    }
    if (!inList) continue;
    if (line.rfind("- ", 0) == 0) {
      std::string folder = line.substr(2);
      while (!folder.empty() && (folder.back() == ' ' || folder.back() == '/')) folder.pop_back();
      out.push_back("application/" + folder);
    } else if (!line.empty() && !out.empty()) {
      break;  // the list ended
    }
  }
  return out;
}

const std::vector<std::string>& kernelList() {
  static const std::vector<std::string> list = readKernelList();
  return list;
}

enum Layer { kModels = 0, kKernelLayer = 1, kFeature = 2, kRoot = 3 };

Layer layerOf(const std::string& folder) {
  if (folder == "application") return kRoot;
  if (folder.rfind("application/models", 0) == 0) return kModels;
  for (const auto& k : kernelList()) {
    if (folder == k) return kKernelLayer;
  }
  return kFeature;
}

const char* layerName(Layer l) {
  switch (l) {
    case kModels: return "models";
    case kKernelLayer: return "kernel";
    case kFeature: return "feature";
    case kRoot: return "composition root";
  }
  return "?";
}

struct Edge {
  std::string from;  // file
  std::string to;    // included file
};

std::vector<Edge> applicationIncludes() {
  const fs::path root = testsupport::sourceDir();
  const std::regex include(R"re(^\s*#\s*include\s+"(application/[^"]+)")re");
  std::vector<Edge> edges;
  for (const auto& entry : fs::recursive_directory_iterator(root / "application")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      // Only a line with a '#' can match; the regex alone on every line of the tree took seconds.
      if (line.find('#') != std::string::npos && std::regex_search(line, m, include)) edges.push_back({rel, m[1].str()});
    }
  }
  return edges;
}

std::string folderOf(const std::string& file) { return fs::path(file).parent_path().generic_string(); }

TEST(Layering, IncludesPointDownAndFoldersFormNoCircle) {
  const auto edges = applicationIncludes();
  ASSERT_GT(edges.size(), 100u);
  std::map<std::string, std::set<std::string>> graph;
  for (const auto& e : edges) {
    const auto from = folderOf(e.from);
    const auto to = folderOf(e.to);
    EXPECT_TRUE(fs::exists(testsupport::sourceDir() / e.to)) << e.from << " includes missing " << e.to;
    EXPECT_LE(layerOf(to), layerOf(from)) << e.from << " (" << layerName(layerOf(from)) << ") includes "
                                          << e.to << " (" << layerName(layerOf(to)) << ")";
    if (from != to) graph[from].insert(to);
    if (to == "application") {
      EXPECT_EQ(from, "application") << e.from << " includes the composition root";
    }
  }
  // Kernel folders include only those listed before them, so the kernel has one order.
  const auto& kernel = kernelList();
  for (size_t i = 0; i < kernel.size(); ++i) {
    for (const auto& to : graph[kernel[i]]) {
      if (layerOf(to) != kKernelLayer) continue;
      const auto pos = std::find(kernel.begin(), kernel.end(), to) - kernel.begin();
      EXPECT_LT(static_cast<size_t>(pos), i) << kernel[i] << " includes " << to << ", which stands above it";
    }
  }
  // No circle among folders (depth-first search with colours).
  std::map<std::string, int> colour;
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    colour[f] = 1;
    path.push_back(f);
    for (const auto& to : graph[f]) {
      if (colour[to] == 1) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) circle += *it + " -> ";
        ADD_FAILURE() << "folders include each other: " << circle << to;
      } else if (colour[to] == 0) {
        visit(to);
      }
    }
    path.pop_back();
    colour[f] = 2;
  };
  for (const auto& [f, _] : graph) {
    if (colour[f] == 0) visit(f);
  }
}

TEST(Layering, EveryKernelFolderExists) {
  const auto& kernel = kernelList();
  ASSERT_GE(kernel.size(), 2u) << "application/README.md lists no kernel folders";
  EXPECT_EQ(kernel.front(), "application/core/common");
  const std::set<std::string> unique(kernel.begin(), kernel.end());
  EXPECT_EQ(unique.size(), kernel.size()) << "a kernel folder is listed twice";
  for (const auto& k : kernel) EXPECT_TRUE(fs::is_directory(testsupport::sourceDir() / k)) << k;
}

// State and domain code shows no widgets and reaches no service, end-to-end or web-app code:
// what it needs of them comes through the ports the higher layers install.
TEST(Layering, CoreIncludesNothingAboveIt) {
  const std::vector<std::string> above = {"application/widgets/", "application/screens/", "application/services/",
                                          "application/e2e/", "application/web_apps/"};
  for (const auto& e : applicationIncludes()) {
    if (e.from.rfind("application/core/", 0) != 0) continue;
    for (const auto& a : above) EXPECT_NE(e.to.rfind(a, 0), 0u) << e.from << " includes " << e.to;
  }
}

// The subsystem of a file: its first two folders below application/ ("core/chat" for
// core/chat/screen/x.h), or its folder when it stands higher.
std::string subsystemOf(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  std::vector<std::string> parts;
  for (const auto& p : folder) parts.push_back(p.generic_string());
  if (parts.size() >= 3) return parts[0] + "/" + parts[1] + "/" + parts[2];
  return folder.generic_string();
}

TEST(Layering, NoTwoSubsystemsIncludeEachOther) {
  std::map<std::string, std::map<std::string, std::string>> through;  // from -> to -> one including file
  for (const auto& e : applicationIncludes()) {
    const auto from = subsystemOf(e.from), to = subsystemOf(e.to);
    if (from != to) through[from].emplace(to, e.from + " includes " + e.to);
  }
  for (const auto& [from, tos] : through) {
    for (const auto& [to, why] : tos) {
      if (from >= to) continue;  // each pair once
      const auto back = through.find(to);
      if (back == through.end() || !back->second.count(from)) continue;
      ADD_FAILURE() << from << " and " << to << " include each other: " << why << "; " << back->second.at(from);
    }
  }
}

// A widget is shown by screens; it never includes one (a widget that needs a screen is a screen).
TEST(Layering, WidgetsIncludeNoScreen) {
  for (const auto& e : applicationIncludes()) {
    if (e.from.rfind("application/widgets/", 0) != 0) continue;
    EXPECT_NE(e.to.rfind("application/screens/", 0), 0u) << e.from << " includes " << e.to;
  }
}

}  // namespace
