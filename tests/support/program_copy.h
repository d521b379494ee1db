#pragma once
// A copy of the program in a folder of the test's own, beside links to its libraries, assets and
// share folder: its processes run another executable than every other test's, so code that finds
// the program's processes by their executable (the notify watcher's) sees only this test's.
#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace testsupport {

class ProgramCopy {
 public:
  ProgramCopy() {
    const auto out = outDir();
    std::filesystem::copy_file(out / "vantrel", exe());
    for (const char* part : {"lib", "assets", "share"})
      if (std::filesystem::exists(out / part)) std::filesystem::create_directory_symlink(out / part, dir_.path() / part);
  }
  std::filesystem::path exe() const { return dir_.path() / "vantrel"; }

 private:
  TempDir dir_{"vantrel_program_"};
};

}  // namespace testsupport
