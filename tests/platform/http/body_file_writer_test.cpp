/*
 * Drives BodyFileWriter through its buffer cycle: a buffer is taken, filled and pushed with its
 * length, and finish reports the outcome through a callback. The tests pump the main context while
 * they wait, because the writer is given that context for its callbacks. They hand over an open
 * descriptor and do not close it themselves. The last test watches the buffer pool that successive
 * writers share.
 */
#include "platform/http/body_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/async/clock.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

namespace platform::http {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(BodyFileWriter, WritesFullBuffersInOrderAndHoldsNoMoreThanItsBuffers) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "body.bin";
  BodyFileWriter writer(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), g_main_context_default());
  std::string expected;
  std::vector<char*> taken;
  // Takes the whole allowance without pushing anything, so the next request has to be answered
  // with null instead of a new buffer.
  for (std::size_t i = 0; i < BodyFileWriter::kBuffers; ++i) {
    char* b = writer.takeBuffer();
    ASSERT_NE(b, nullptr);
    taken.push_back(b);
  }
  EXPECT_EQ(writer.takeBuffer(), nullptr) << "more buffers than the backlog allows";
  bool freed = false;
  writer.whenBufferFree([&] { freed = true; });
  for (std::size_t i = 0; i < taken.size(); ++i) {
    // The first buffer goes out full and the others partly filled, each with its own letter and
    // length, for example 1001 bytes of 'b' for the second. A swapped or wrongly sized write would
    // therefore change the file.
    const std::size_t n = i == 0 ? BodyFileWriter::kBufferBytes : 1000 + i;
    std::memset(taken[i], 'a' + static_cast<int>(i), n);
    expected.append(n, static_cast<char>('a' + i));
    writer.push(taken[i], n);
  }
  ASSERT_TRUE(testsupport::pumpUntil([&] { return freed; }));
  EXPECT_NE(writer.takeBuffer(), nullptr);
  // The outer optional tells whether the callback has run, the inner one holds the failure text.
  // Success is thus an engaged outer value around nullopt.
  std::optional<std::optional<std::string>> result;
  writer.finish([&](std::optional<std::string> failure) { result = failure; });
  ASSERT_TRUE(testsupport::pumpUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, std::nullopt);
  EXPECT_TRUE(readAll(path) == expected);
}

TEST(BodyFileWriter, AFailedWriteIsReportedWhenTheBodyFinishes) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "ro.bin";
  // Creates the empty file first, since the read-only open below does not create one.
  std::ofstream(path) << "";
  // Opened for reading only: every write fails.
  BodyFileWriter writer(::open(path.c_str(), O_RDONLY | O_CLOEXEC), g_main_context_default());
  char* b = writer.takeBuffer();
  std::memset(b, 'x', 10);
  writer.push(b, 10);
  // Waits until the failure is recorded before finishing, so finish has to report an error that
  // happened earlier.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return writer.failure().has_value(); }));
  std::optional<std::optional<std::string>> result;
  writer.finish([&](std::optional<std::string> failure) { result = failure; });
  ASSERT_TRUE(testsupport::pumpUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, std::strerror(EBADF));
  EXPECT_EQ(fs::file_size(path), 0u);
}

// A body's buffers go on to the next body (their pages already faulted in), and are let go once
// the bodies have stopped coming for a while.
TEST(BodyFileWriter, ALaterBodyReusesTheBuffersUntilTheyWaitedInVainAfterTheLast) {
  testsupport::TempDir dir;
  // The pool's keep time runs on this clock, so it can pass without a real wait.
  platform::ScopedFakeClock clock;
  const auto open = [&](const char* name) {
    return ::open((dir.path() / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  };
  std::set<char*> first;
  {
    BodyFileWriter writer(open("one.bin"), g_main_context_default());
    while (char* b = writer.takeBuffer()) first.insert(b);
    // A length of 0 hands the buffer back with no bytes for the file.
    for (char* b : first) writer.push(b, 0);
  }
  ASSERT_EQ(first.size(), BodyFileWriter::kBuffers);
  EXPECT_EQ(BodyFileWriter::pooledBuffersForTesting(), BodyFileWriter::kBuffers);
  {
    BodyFileWriter writer(open("two.bin"), g_main_context_default());
    // The pool is already empty before the first takeBuffer: the new writer claims the buffers
    // when it is constructed.
    EXPECT_EQ(BodyFileWriter::pooledBuffersForTesting(), 0u);
    for (std::size_t i = 0; i < BodyFileWriter::kBuffers; ++i) EXPECT_TRUE(first.contains(writer.takeBuffer()));
  }
  EXPECT_EQ(BodyFileWriter::pooledBuffersForTesting(), BodyFileWriter::kBuffers) << "never more than one body's";
  clock.advance(BodyFileWriter::kPoolKeep - std::chrono::milliseconds(1));
  EXPECT_EQ(BodyFileWriter::pooledBuffersForTesting(), BodyFileWriter::kBuffers);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(BodyFileWriter::pooledBuffersForTesting(), 0u);
}

}  // namespace
}  // namespace platform::http
