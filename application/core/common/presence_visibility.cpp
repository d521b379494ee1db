/*
 * Decides whether one user's presence may be shown to another and blanks it when not; `connected`
 * is the caller's finding, and decides only after the exceptions for bots, oneself and
 * administrators.
 */
#include "application/core/common/presence_visibility.h"

namespace vantrel {

bool canSeeUserPresence(bool connected, const AppUser& viewer, const AppUser& subject) {
  if (subject.isBot) return true;
  if (viewer.id == subject.id) return true;
  if (viewer.isAdmin() && subject.isAdmin()) return true;
  return connected;
}

AppUser maskPresenceForViewer(bool connected, const AppUser& viewer, const AppUser& subject) {
  if (canSeeUserPresence(connected, viewer, subject)) return subject;
  return subject.copyWith(false, {.clearLastSeenAt = true, .clearBattery = true, .clearInCar = true});
}

}  // namespace vantrel
