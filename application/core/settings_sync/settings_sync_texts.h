#pragma once
// The sync page's line for a snapshot: how long ago it was stored, then the device it came from.
#include <string>

#include "application/models/common/json_time.h"

namespace vantrel {

// "Just now" under a minute (also for a time in the future), whole minutes, hours or days ago
// under a week, else the local date and 24-hour time ("Dec 18, 2026 14:05").
std::string settingsSyncSnapshotTimeText(Timestamp at, Timestamp now, bool hungarian);
// The time text and the label, joined by " from " in English and " — " in Hungarian.
std::string settingsSyncSnapshotLine(Timestamp at, Timestamp now, const std::string& sourceDeviceLabel, bool hungarian);

}  // namespace vantrel
