#pragma once
// Shared time texts (chat list, bubbles, date chips, day sections, last seen, presence) and who
// may see another user's presence. Times are converted to the local time zone first; "now" comes
// from the process clock (platform::clock().wallNow()), so tests inject both.
#include <optional>
#include <string>

#include "application/core/common/presence_visibility.h"  // canSeeUserPresence, maskPresenceForViewer
#include "application/models/social/app_user.h"
#include "application/models/common/json_time.h"

namespace vantrel {

class AppLocalizations;

// Tests: a fixed zone identifier ("Europe/Budapest", "UTC"); empty returns to the local zone.
void setLocalTimeZoneForTesting(const std::string& identifier);

// locale: "en" or "hu"; anything else formats as English.
std::string formatDatePattern(Timestamp t, const std::string& pattern, const std::string& locale);

// How long ago `t` was, by its age against `now`: under 2 minutes `justNow` (a time ahead of now
// too); under an hour the minutes and `minuteSuffix`; under a day the local time ("Hm"); under 7
// days the days and `daySuffix`; later the local date ("MMMd").
std::string formatRelativeAge(Timestamp now, Timestamp t, const std::string& locale, const std::string& justNow,
                              const std::string& minuteSuffix, const std::string& daySuffix);

std::string formatMessageTime(Timestamp t);
std::string formatMenuTimestamp(Timestamp t, const std::string& locale);
bool isSameLocalMinute(Timestamp a, Timestamp b);
bool isSameChatDay(Timestamp a, Timestamp b);
// Local midnight of t's local calendar day (day groups of media and links).
Timestamp localMidnightOf(Timestamp t);
// Local midnight of today, and of the day 86,400 s before it.
Timestamp localTodayMidnight();
Timestamp localYesterdayMidnight();
std::string formatChatDateChip(Timestamp t, const std::string& locale, const std::string& todayLabel,
                               const std::string& yesterdayLabel);
std::string formatDaySectionLabel(Timestamp t, const std::string& locale, const std::string& todayLabel,
                                  const std::string& yesterdayLabel);
std::string formatSeenStatus(bool driving, const AppLocalizations& l10n, std::optional<Timestamp> lastSeen,
                             const std::string& locale, bool online);
std::string formatPeoplePresenceLabel(bool driving, const AppLocalizations& l10n,
                                      std::optional<Timestamp> lastSeen, const std::string& locale, bool online);

}  // namespace vantrel
