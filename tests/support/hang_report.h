#pragma once

namespace testsupport {

// When VANTREL_HANG_REPORT_AFTER holds a number of seconds (scripts/run-tests sets it below
// CTest's time limit), a test program still running that long after its start prints the stacks
// of all its threads (through gdb) to its error output, then goes on: a hang that CTest then
// kills says where it waited, which a loaded run seldom shows twice.
void startHangReport();

}  // namespace testsupport
