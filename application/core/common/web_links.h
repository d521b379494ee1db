#pragma once
// Web addresses in plain text, as the chat's links list, its bubbles and the read-aloud voice
// find them.
#include <string>
#include <vector>

namespace vantrel {

// Every "http://" or "https://" address (any letter case) up to the next white space.
std::vector<std::string> findWebLinks(const std::string& text);
// Drops trailing . , ; : ! ? ) ] } > one by one.
std::string trimTrailingUrlPunctuation(std::string url);

}  // namespace vantrel
