/*
 * Turns a snapshot's age into a short English or Hungarian phrase, falling back to a local date
 * once it is a week old.
 */
#include "application/core/settings_sync/settings_sync_texts.h"

#include <glib.h>

namespace vantrel {

std::string settingsSyncSnapshotTimeText(Timestamp at, Timestamp now, bool hu) {
  using namespace std::chrono;
  const auto ago = now - at;
  if (ago < minutes(1)) return hu ? "Épp most" : "Just now";
  if (ago < hours(1)) return std::to_string(duration_cast<minutes>(ago).count()) + (hu ? " perce" : " minutes ago");
  if (ago < hours(24)) return std::to_string(duration_cast<hours>(ago).count()) + (hu ? " órája" : " hours ago");
  // Counts whole 24-hour spans, not calendar days: 47 hours give 1, 48 give 2.
  if (ago < hours(24 * 7)) return std::to_string(duration_cast<hours>(ago).count() / 24) + (hu ? " napja" : " days ago");
  GDateTime* utc = g_date_time_new_from_unix_utc(duration_cast<seconds>(at.time_since_epoch()).count());
  if (!utc) return {};
  GDateTime* local = g_date_time_to_local(utc);
  // The UTC time stands in when no local one can be made; `hu` has no effect on this form.
  gchar* text = g_date_time_format(local ? local : utc, "%b %-d, %Y %H:%M");
  std::string out = text ? text : "";
  g_free(text);
  if (local) g_date_time_unref(local);
  g_date_time_unref(utc);
  return out;
}

std::string settingsSyncSnapshotLine(Timestamp at, Timestamp now, const std::string& label, bool hu) {
  return settingsSyncSnapshotTimeText(at, now, hu) + (hu ? " — " : " from ") + label;
}

}  // namespace vantrel
