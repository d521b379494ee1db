#pragma once
// Who the people lists show, in which order, and what a tap on a person leads to.
#include <optional>
#include <string>
#include <vector>

#include "application/models/social/app_user.h"
#include "application/models/social/link_state.h"

namespace vantrel {

// The text of a display name before its first space (the whole name when it has none).
std::string firstNameOf(const std::string& displayName);

// Bots first, then online users, then display names ascending by code unit.
bool peopleOrderLess(const AppUser& a, const AppUser& b);
// The active users other than `meId`, in the people order.
std::vector<AppUser> sortedActivePeople(const std::vector<AppUser>& users, const std::string& meId);
// The same order without copying anyone: the entries point into `users`.
std::vector<const AppUser*> activePeopleInOrder(const std::vector<AppUser>& users, const std::string& meId);
// Whether sortedActivePeople would list anyone; without copying or sorting the users, so the
// home's rows can ask on every change of a long list.
bool hasActivePeople(const std::vector<AppUser>& users, const std::string& meId);

// The first steps of a tap on a person, decided without the server.
enum class PersonTapStart {
  nothing,       // the signed-in user's own entry, or nobody signed in
  openChat,      // a bot, two admins, or an accepted connection
  askLinkState,  // the server's link status decides
};
PersonTapStart decidePersonTap(const std::optional<AppUser>& me, const AppUser& person, bool connected);

// What the server's link status leads to.
enum class LinkStateStep {
  openChat,           // `connected`
  answerIncoming,     // "pending_incoming" with a connection id: the accept/decline dialog
  missingConnection,  // "pending_incoming" without one: nothing opens
  alreadyRequested,   // "pending_outgoing": the request-sent toast, nothing sent
  askAgain,           // "declined": the request-again confirm
  requestDialog,      // any other status
};
LinkStateStep linkStateStep(const LinkState& state);

// How the compact people row lays out n people.
enum class MobilePeopleRowLayout { none, centred, shared, scrolling };
MobilePeopleRowLayout mobilePeopleRowLayout(std::size_t people);

// One row of the brick grid: the people it holds (indices) and its left inset.
struct BrickRow {
  std::vector<std::size_t> people;
  double leftInset = 20;
};
std::vector<BrickRow> brickGridRows(std::size_t people, double windowWidth);

}  // namespace vantrel
