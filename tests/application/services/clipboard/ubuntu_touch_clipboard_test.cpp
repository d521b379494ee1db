// The Lomiri plain-text clipboard with stand-in clipboard tools on PATH (real child processes)
// and a display clipboard that holds nothing: the tools' order, their 400 ms limit, trailing
// white space, and the last text as the final fallback.
#include "application/services/clipboard/ubuntu_touch_clipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/async/task.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantrel::UbuntuTouchClipboard;

class UbuntuTouchClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UbuntuTouchClipboard::forgetLastTextForTesting();
    UbuntuTouchClipboard::setDisplayForTesting(UbuntuTouchClipboard::Display{
        [this]() -> platform::Task<std::optional<std::string>> {
          return platform::readyTask(display_.empty() ? std::nullopt : std::optional<std::string>(display_));
        },
        [this](const std::string& t) { displayWrites_.push_back(t); }});
  }
  void TearDown() override {
    UbuntuTouchClipboard::setDisplayForTesting(std::nullopt);
    UbuntuTouchClipboard::forgetLastTextForTesting();
  }
  // A stand-in tool that records its call and then runs `body`.
  void tool(const std::string& name, const std::string& body) {
    const fs::path p = bin_.path() / name;
    testsupport::writeFile(p, "#!/bin/sh\necho " + name + " >> '" + (log_.path() / "calls").string() + "'\n" + body + "\n");
    ::chmod(p.c_str(), 0755);
  }
  std::string calls() { return testsupport::readFile(log_.path() / "calls"); }
  std::optional<std::string> read() { return platform::blockOn(UbuntuTouchClipboard::readText(), 10s); }
  void write(const std::string& t) { platform::blockOn(UbuntuTouchClipboard::writeText(t), 10s); }
  void phone() { session_.emplace(testsupport::ubuntuTouchSessionVariables(), std::map<std::string, std::string>{{"FORM_FACTOR", "handset"}}); }

  testsupport::TempDir bin_, log_;
  // Only the stand-ins (and the shell they run with) can be found.
  testsupport::ScopedEnvironment path_{{"PATH"}, {{"PATH", bin_.path().string() + ":/bin:/usr/bin"}}};
  std::optional<testsupport::ScopedEnvironment> session_;
  std::string display_;
  std::vector<std::string> displayWrites_;
};

TEST_F(UbuntuTouchClipboardTest, ReadingTriesTheToolsInOrderAndTrimsOnlyTheirText) {
  phone();
  tool("wl-paste", "exit 1");
  tool("xclip", "printf 'from xclip  \\n\\n'");
  tool("xsel", "echo never");
  EXPECT_EQ(read(), "from xclip");
  EXPECT_EQ(calls(), "wl-paste\nxclip\n");
  // The display's own text comes back as it is, and no tool is asked.
  display_ = "shown\n";
  EXPECT_EQ(read(), "shown\n");
  EXPECT_EQ(calls(), "wl-paste\nxclip\n");
}

TEST_F(UbuntuTouchClipboardTest, ASlowOrSilentToolIsSkippedAndTheLastTextAnswersAtTheEnd) {
  phone();
  // Stand-ins that hold nothing, so no real tool of the machine reads the display's clipboard.
  for (const char* name : {"wl-paste", "xclip", "xsel"}) tool(name, "exit 1");
  EXPECT_EQ(read(), std::nullopt);  // nothing anywhere yet
  tool("wl-paste", "sleep 3; echo late");
  tool("xclip", "printf '  \\n'");
  tool("xsel", "echo from xsel");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read(), "from xsel");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);  // the sleeping tool was not waited for
  fs::remove(bin_.path() / "xsel");
  EXPECT_EQ(read(), "from xsel");  // the last text read
  write("written");
  EXPECT_EQ(read(), "written");
}

TEST_F(UbuntuTouchClipboardTest, WritingStopsAtTheFirstToolThatTakesTheText) {
  phone();
  const auto got = (log_.path() / "got").string();
  tool("wl-copy", "sleep 3");                 // past its limit: counts as failed
  tool("xclip", "cat > '" + got + "'");        // takes it
  tool("xsel", "cat > /dev/null");
  write("héllo\nworld");
  EXPECT_EQ(displayWrites_, std::vector<std::string>{"héllo\nworld"});
  EXPECT_EQ(testsupport::readFile(got), "héllo\nworld");
  EXPECT_EQ(calls(), "wl-copy\nxclip\n");
  write("");  // nothing at all for an empty text
  EXPECT_EQ(displayWrites_.size(), 1u);
}

TEST_F(UbuntuTouchClipboardTest, OnADesktopNoToolRunsAndCopiesGoToTheDisplay) {
  session_.emplace(testsupport::ubuntuTouchSessionVariables(), std::map<std::string, std::string>{});
  for (const char* t : {"wl-paste", "xclip", "xsel", "wl-copy"}) tool(t, "echo tool");
  EXPECT_EQ(read(), std::nullopt);
  write("desk");
  EXPECT_EQ(read(), "desk");
  platform::blockOn(vantrel::copyPlainTextToClipboard("bubble"), 10s);
  EXPECT_EQ(displayWrites_, (std::vector<std::string>{"desk", "bubble"}));
  EXPECT_EQ(calls(), "");
}

}  // namespace
