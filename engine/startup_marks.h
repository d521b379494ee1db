#pragma once
// Whether start-up milestones are printed (VANTREL_STARTUP_MARKS=1), for the runner, the library's
// load and the application alike: the one reading of the setting, so none of them prints under a
// value the others ignore.

namespace engine {

bool startupMarksEnabled();

}  // namespace engine
