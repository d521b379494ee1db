/*
 * Filters and orders the people lists, decides where a tap on a person leads, and computes row
 * layouts. All functions are pure; a tap goes through decidePersonTap first and through
 * linkStateStep once the server's state is known.
 */
#include "application/core/home/people_rules.h"

#include <algorithm>

namespace vantrel {

std::string firstNameOf(const std::string& displayName) {
  const auto space = displayName.find(' ');
  return space == std::string::npos ? displayName : displayName.substr(0, space);
}

bool peopleOrderLess(const AppUser& a, const AppUser& b) {
  // Each key decides only when the two users differ in it, which keeps this a strict weak
  // ordering, as the sort requires.
  if (a.isBot != b.isBot) return a.isBot;
  if (a.online != b.online) return a.online;
  return a.displayName < b.displayName;
}

// The pointers are valid only while `users` is neither changed nor destroyed.
std::vector<const AppUser*> activePeopleInOrder(const std::vector<AppUser>& users, const std::string& meId) {
  std::vector<const AppUser*> out;
  for (const auto& u : users) {
    if (u.id != meId && u.isActive) out.push_back(&u);
  }
  // Stable, so users equal in all three keys keep their input order.
  std::stable_sort(out.begin(), out.end(), [](const AppUser* a, const AppUser* b) { return peopleOrderLess(*a, *b); });
  return out;
}

std::vector<AppUser> sortedActivePeople(const std::vector<AppUser>& users, const std::string& meId) {
  std::vector<AppUser> out;
  for (const AppUser* u : activePeopleInOrder(users, meId)) out.push_back(*u);
  return out;
}

bool hasActivePeople(const std::vector<AppUser>& users, const std::string& meId) {
  return std::any_of(users.begin(), users.end(), [&](const AppUser& u) { return u.id != meId && u.isActive; });
}

PersonTapStart decidePersonTap(const std::optional<AppUser>& me, const AppUser& person, bool connected) {
  // Must come first: the lines below read `me`.
  if (!me || person.id == me->id) return PersonTapStart::nothing;
  if (person.isBot) return PersonTapStart::openChat;
  if (me->role == "admin" && person.role == "admin") return PersonTapStart::openChat;
  if (connected) return PersonTapStart::openChat;
  return PersonTapStart::askLinkState;
}

LinkStateStep linkStateStep(const LinkState& state) {
  if (state.connected) return LinkStateStep::openChat;
  if (state.status == "pending_incoming") {
    // An empty id counts as missing, since an answer needs one.
    return state.connectionId && !state.connectionId->empty() ? LinkStateStep::answerIncoming
                                                              : LinkStateStep::missingConnection;
  }
  if (state.status == "pending_outgoing") return LinkStateStep::alreadyRequested;
  if (state.status == "declined") return LinkStateStep::askAgain;
  return LinkStateStep::requestDialog;
}

MobilePeopleRowLayout mobilePeopleRowLayout(std::size_t people) {
  if (people == 0) return MobilePeopleRowLayout::none;
  if (people == 1) return MobilePeopleRowLayout::centred;
  if (people <= 4) return MobilePeopleRowLayout::shared;
  return MobilePeopleRowLayout::scrolling;
}

// Three people to a row, every second row shifted by half a cell. Seven people at width 340 give
// cells of 100, rows of 3, 3 and 1, and insets of 20, 70 and 20.
std::vector<BrickRow> brickGridRows(std::size_t people, double windowWidth) {
  const double cell = (windowWidth - 40) / 3;
  std::vector<BrickRow> rows;
  for (std::size_t start = 0; start < people; start += 3) {
    BrickRow row;
    for (std::size_t j = start; j < std::min(people, start + 3); ++j) row.people.push_back(j);
    row.leftInset = (rows.size() % 2 == 1) ? 20 + cell / 2 : 20;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vantrel
