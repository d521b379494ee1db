#pragma once
// For a main-loop source whose handlers complete awaited work.

namespace platform::detail {

// Runs the jobs posted to the main context so far, then those they post, for at most `rounds`
// batches (what is left runs on the loop's next turn). Called at the end of a dispatch, it lets
// the awaiting code run in the turn that completed it, not one turn later per hop. Main thread.
void runPostedJobs(int rounds);

}  // namespace platform::detail
