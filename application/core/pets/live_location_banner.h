#pragma once
// The running live-location shares of a chat as its banner lists them, and the banner's texts.
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/message.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

// The messages whose location is a running live share, in the given order; with two or more,
// other people's first, then the latest location time (its update, else the message's time).
std::vector<Message> activeLiveLocationMessages(const std::vector<Message>& messages, const std::string& me,
                                                Timestamp now);
// "You're sharing live location", or "<name> is sharing live location" ("Someone" unnamed).
std::string liveLocationBannerTitle(bool own, const std::optional<std::string>& senderName, bool hungarian);
// "Live until H:MM" for a running share with an expiry, else "Live location" / "Live location ended".
std::string liveLocationBannerSubtitle(const LocationInfo& location, Timestamp now, bool hungarian);

// The danger panel's line of a pet: its zone's name, or "Outside zones".
std::string kittenDangerPanelZoneLabel(const std::optional<GeofenceZone>& zone, bool hungarian);

}  // namespace vantrel
