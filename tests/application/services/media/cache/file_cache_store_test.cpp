// The media cache's file store: its index, rewritten on a worker while files come and go, ends at
// the latest state, and the next start reads it back.
#include "application/services/media/cache/file_cache_store.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(FileCacheStore, ABurstOfChangesLeavesTheLatestIndexForTheNextStart) {
  testsupport::TempDir dir;
  const FileCacheConfig config{dir.path() / "support" / "index.json", dir.path() / "files"};
  auto store = FileCacheStore::open(config);
  auto put = [&](const std::string& key, std::size_t bytes) {
    const fs::path temp = store->newTempPath();
    std::ofstream(temp, std::ios::binary) << std::string(bytes, 'x');
    return store->putFile(key, temp, "file", std::chrono::hours(1));
  };
  std::map<std::string, fs::path> expected;
  // Replacements, removals and additions, some while a write is on the worker and some between
  // the turns that finish one.
  for (int i = 0; i < 400; ++i) {
    const std::string key = "https://media.test/t/" + std::to_string(i % 150);
    expected[key] = put(key, static_cast<std::size_t>(i) + 1);
    if (i % 7 == 3) {
      store->remove(expected.begin()->first);
      expected.erase(expected.begin());
    }
    if (i % 40 == 0)
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
  }
  platform::blockOn(store->flush());

  std::ifstream in(config.indexFile, std::ios::binary);
  const auto index = nlohmann::json::parse(in);
  std::map<std::string, std::string> written;
  for (const auto& e : index) written[e.at("key").get<std::string>()] = e.at("file").get<std::string>();
  std::map<std::string, std::string> latest;
  for (const auto& [key, path] : expected) latest[key] = path.filename().string();
  EXPECT_EQ(written, latest);
  std::set<std::string> leftovers;
  for (const auto& f : fs::directory_iterator(config.indexFile.parent_path()))
    if (f.path() != config.indexFile) leftovers.insert(f.path().filename().string());
  EXPECT_TRUE(leftovers.empty()) << *leftovers.begin();

  store->close();
  store.reset();
  auto next = FileCacheStore::open(config);
  EXPECT_EQ(next->size(), expected.size());
  for (const auto& [key, path] : expected) EXPECT_EQ(next->lookup(key), path) << key;
  EXPECT_FALSE(next->lookup("https://media.test/t/gone"));
}

TEST(FileCacheStore, AStartLeavesAnotherProcesssDownloadInFlightAndSweepsWhatIsLeftOver) {
  testsupport::TempDir dir;
  const FileCacheConfig config{dir.path() / "support" / "index.json", dir.path() / "files"};
  auto first = FileCacheStore::open(config);
  const fs::path inFlight = first->newTempPath();
  std::ofstream(inFlight, std::ios::binary) << "half a picture";
  const fs::path stale = first->newTempPath();
  std::ofstream(stale, std::ios::binary) << "a download a crash left";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - kTempDownloadGrace - std::chrono::minutes(1));
  const fs::path unnamed = config.filesDir / "0123456789abcdef.file";
  std::ofstream(unnamed, std::ios::binary) << "renamed in, never indexed";
  // A second process opens the same folder while the first is still writing its download.
  auto second = FileCacheStore::open(config);
  EXPECT_TRUE(fs::exists(inFlight));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(unnamed));
  EXPECT_EQ(first->putFile("https://media.test/p", inFlight, "file", std::chrono::hours(1)).parent_path(),
            config.filesDir);
}

}  // namespace
}  // namespace vantrel
