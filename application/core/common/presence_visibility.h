#pragma once
// Who may see another user's presence: bots and one's own record always, two administrators
// each other, everyone else only when connected.
#include "application/models/social/app_user.h"

namespace vantrel {

bool canSeeUserPresence(bool connected, const AppUser& viewer, const AppUser& subject);
// The subject unchanged when visible; otherwise a copy that is offline without last seen,
// battery or car values.
AppUser maskPresenceForViewer(bool connected, const AppUser& viewer, const AppUser& subject);

}  // namespace vantrel
