// A transfer deletes a source only after a fresh confirmation of its copy: every failing step
// keeps the source and counts it as kept; the staged copy's extension; a move agreed while the
// vault was locked runs only at the next unlock of that same visit.
#include "application/core/media/media_bank_transfer.h"

namespace vantrel {
namespace {

using platform::Task;

// One row of the table: the first five flags steer the fake steps, the last two are the expected
// result. Here removed means that the delete was attempted, not that it worked, which is why the
// failing delete has moved false and removed true.
struct Outcome {
  const char* name;
  bool copyThrows, copyArrives, confirmThrows, confirmed, removeThrows;
  bool moved, removed;
};

TEST(MediaBankTransferRules, EachFailingStepKeepsTheSource) {
  const Outcome cases[] = {
      {"all well", false, true, false, true, false, true, true},
      {"copy fails", true, true, false, true, false, false, false},
      {"copy never arrives", false, false, false, true, false, false, false},
      {"confirm fails", false, true, true, true, false, false, false},
      {"copy not confirmed", false, true, false, false, false, false, false},
      {"delete fails", false, true, false, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int removals = 0;
    MediaMoveSteps<std::string> steps;
    // The fakes capture the case by reference, and a coroutine lambda reads its captures from the
    // lambda object. Both must outlive the task, which holds because blockOn finishes it within
    // this loop pass.
    steps.copy = [&c](const std::string& item) -> Task<std::optional<std::string>> {
      if (c.copyThrows) throw std::runtime_error("upload failed");
      if (!c.copyArrives) co_return std::nullopt;
      co_return "copy-of-" + item;
    };
    steps.confirm = [&c](const std::string& id) -> Task<bool> {
      // The confirmation has to ask for the id the copy returned, not for the id of the source.
      EXPECT_EQ(id, "copy-of-a");
      if (c.confirmThrows) throw std::runtime_error("offline");
      co_return c.confirmed;
    };
    steps.removeSource = [&c, &removals](const std::string&) -> Task<void> {
      ++removals;
      if (c.removeThrows) throw std::runtime_error("delete refused");
      co_return;
    };
    const auto r = platform::blockOn(moveMediaItems<std::string>({"a"}, steps));
    // Each run moves a single item, so exactly one of the two counts is 1. A refused delete counts
    // as kept too, although its copy exists by then.
    EXPECT_EQ(r, (MediaBankTransferResult{c.moved ? 1 : 0, c.moved ? 0 : 1}));
    EXPECT_EQ(removals > 0, c.removed) << "the source is touched only after a confirmed copy";
  }
}

// The copy of b throws, yet c is still handled: two moved, one kept, and b never reaches the
// delete. An empty list gives zero for both counts.
TEST(MediaBankTransferRules, AFailureInTheMiddleStillMovesTheRest) {
  std::vector<std::string> removed;
  MediaMoveSteps<std::string> steps;
  steps.copy = [](const std::string& item) -> Task<std::optional<std::string>> {
    if (item == "b") throw std::runtime_error("upload failed");
    co_return item + "'";
  };
  steps.confirm = [](const std::string&) -> Task<bool> { co_return true; };
  steps.removeSource = [&removed](const std::string& item) -> Task<void> {
    removed.push_back(item);
    co_return;
  };
  EXPECT_EQ(platform::blockOn(moveMediaItems<std::string>({"a", "b", "c"}, steps)), (MediaBankTransferResult{2, 1}));
  EXPECT_EQ(removed, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(platform::blockOn(moveMediaItems<std::string>({}, steps)), (MediaBankTransferResult{0, 0}));
}

// The extension comes from the name or, as with abc.webp, from the path. One that is too long,
// like extensionx, or holds a dash, like b-c, is refused, and the type then decides: .mp4 for
// video, .jpg for image.
TEST(MediaBankTransferRules, StagedCopiesKeepAShortLowerCaseExtension) {
  struct Case {
    std::optional<std::string> name;
    std::string path, type, want;
  };
  const Case cases[] = {{"clip.MOV", "/c/x", "video", ".mov"},
                        {"photo", "/c/x", "image", ".jpg"},
                        {"movie.extensionx", "/c/x", "video", ".mp4"},
                        {std::nullopt, "/cache/abc.webp", "image", ".webp"},
                        {"", "/cache/abc", "video", ".mp4"},
                        {".hidden", "/c/x", "image", ".jpg"},
                        {"a.b-c", "/c/x", "image", ".jpg"}};
  for (const auto& c : cases) EXPECT_EQ(mediaTransferStageExtension(c.name, c.path, c.type), c.want) << c.path;
}

// The two arguments of onLockChange are the unlocked state before and after, so only false to true
// is an unlock.
TEST(MediaBankTransferRules, APendingMoveRunsAtTheNextUnlockOfTheSameVisitOnly) {
  PendingVaultMove p;
  EXPECT_FALSE(p.onLockChange(false, true)) << "nothing agreed";
  p.agree({"x", "y"});
  EXPECT_FALSE(p.onLockChange(true, false)) << "a lock is no unlock";
  // The lock just before did not drop the agreed ids; this unlock hands them over and empties the
  // pending move.
  const auto now = p.onLockChange(false, true);
  ASSERT_TRUE(now);
  EXPECT_EQ(*now, (std::set<std::string>{"x", "y"}));
  EXPECT_FALSE(p.pending()) << "taken once";
  EXPECT_FALSE(p.onLockChange(false, true));

  p.agree({"z"});
  // Leaving drops the agreement, so the unlock that follows finds nothing to run.
  p.leftVault();  // back on the shelf without unlocking
  EXPECT_FALSE(p.onLockChange(false, true)) << "a later unlock never runs it without asking again";
}

}  // namespace
}  // namespace vantrel
