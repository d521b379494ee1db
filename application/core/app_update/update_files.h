#pragma once
// The files of the self-update: the updates folder, the private folder the updater's scripts
// are made in, the install folder, digests of archives, and the updater script taken out of a
// release archive. Everything here may run on a worker thread unless it says otherwise.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/download_sink.h"

namespace vantrel::update_files {

// $XDG_DATA_HOME/Vantrel/updates, else $HOME/.local/share/Vantrel/updates, else "updates" in the
// application's own folder; created with its parents.
std::filesystem::path updatesDir();
// Where the updater's scripts are made: a folder of this user only (0700), never a shared /tmp.
// Fails when the path is a link or another user's.
std::filesystem::path privateDir();
// Removes what earlier launches left in the private folder (their updaters ran long before this
// start: a running script keeps its open file). Never fails.
void clearPrivateDir();
// The folder of the running executable, links resolved (tests set another).
std::filesystem::path installDir();
void setInstallDirForTesting(const std::filesystem::path& dir);

// The build number of the first "vN.N.N" in a file name.
std::optional<std::int64_t> buildNumberOfFileName(const std::string& name);
// The file's size, or 0 when it is missing or cannot be read.
std::int64_t fileSize(const std::filesystem::path& path);
// SHA-256 of the whole file as 64 lower-case hex digits, read as a stream; throws on a read error.
std::string sha256OfFile(const std::filesystem::path& path);

// A SHA-256 computed while a body streams into its file: the part already on disk is read in
// first (`absorbFile`, on a worker), then every written chunk follows on the writer's thread.
class StreamingSha256 : public platform::http::BodyFileObserver {
 public:
  StreamingSha256();
  ~StreamingSha256() override;
  void restart() override;
  void written(const char* data, std::size_t size) override;
  // Hashes the first `bytes` of the file; false when it holds fewer.
  bool absorbFile(const std::filesystem::path& path, std::int64_t bytes);
  std::int64_t bytes() const { return bytes_; }
  // How often the file was emptied under it (a server that sent the whole body again).
  int restarts() const { return restarts_.load(); }
  // The digest so far (the state goes on).
  std::string hex() const;

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
  std::int64_t bytes_ = 0;
  std::atomic<int> restarts_{0};
};

// Limits of reading a release archive for its updater script.
inline constexpr std::size_t kMaxUpdaterScriptBytes = 1024 * 1024;
inline constexpr int kMaxArchiveEntries = 20000;

// The content of the first regular file named "vantrel_updater.sh" (at any depth) of a
// gzip-compressed tar archive; none when there is none. Entries with an absolute path or a ".."
// step are refused, a script over the size cap is refused, and the walk stops after
// kMaxArchiveEntries entries. Nothing is written to disk. Throws when the archive cannot be read.
std::optional<std::string> updaterScriptFromArchive(const std::filesystem::path& archive);
// The install folder's own script (a regular file, not a link, within the cap), or none.
std::optional<std::string> updaterScriptFromInstallDir(const std::filesystem::path& dir);
// Every carriage return removed.
std::string withoutCarriageReturns(std::string text);
// Writes `content` to a new file (O_CREAT|O_EXCL|O_NOFOLLOW) with `mode`, flushed to disk.
void writeNewFile(const std::filesystem::path& path, const std::string& content, unsigned mode);

}  // namespace vantrel::update_files
