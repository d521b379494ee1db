#pragma once
// Opening a web address from a message in the desktop's browser.
#include <optional>
#include <string>

namespace vantrel {

// The address to open: trimmed, trailing punctuation removed, and only when it parses as an
// http or https URL with a host. Other schemes (file:, javascript:, custom handlers) are never
// handed to the desktop, as a message text comes from another person.
std::optional<std::string> textLinkToOpen(const std::string& raw);
// Opens it without waiting; does nothing when there is nothing to open. Never fails.
void openTextLink(const std::string& raw);

}  // namespace vantrel
