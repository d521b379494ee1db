// The application's folders form layers: models, then the kernel, then the features, then the
// composition root at the top. An include may only point to the same layer or one below, the
// folders of one layer must not include each other in a circle, and nothing includes the root.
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

// Kernel folders, lowest first. Everything else under application/ (but models/ and the root)
// is a feature.
const std::vector<std::string> kKernel = {
    "application/core/common",      "application/l10n",           "application/core/errors",
    "application/core/diagnostics", "application/core/secure_storage", "application/core/local_crypto",
    "application/core/transport",   "application/core/network",   "application/core/local_db",
    "application/core/upload",      "application/core/shell",     "application/core/data",
    "application/core/session",
};

enum Layer { kModels = 0, kKernelLayer = 1, kFeature = 2, kRoot = 3 };

Layer layerOf(const std::string& folder) {
  if (folder == "application") return kRoot;
  if (folder.rfind("application/models", 0) == 0) return kModels;
  for (const auto& k : kKernel) {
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
      if (std::regex_search(line, m, include)) edges.push_back({rel, m[1].str()});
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
  for (size_t i = 0; i < kKernel.size(); ++i) {
    for (const auto& to : graph[kKernel[i]]) {
      if (layerOf(to) != kKernelLayer) continue;
      const auto pos = std::find(kKernel.begin(), kKernel.end(), to) - kKernel.begin();
      EXPECT_LT(static_cast<size_t>(pos), i) << kKernel[i] << " includes " << to << ", which stands above it";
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
  for (const auto& k : kKernel) EXPECT_TRUE(fs::is_directory(testsupport::sourceDir() / k)) << k;
}

}  // namespace
