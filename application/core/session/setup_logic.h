#pragma once
// The sign-in screen's rules that need no widgets: its stages, fixed texts and answers. Its
// English-only texts (setup_text::...) are with the English table.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/l10n/app_texts_en.h"

namespace vantrel {

// Which content the sign-in screen shows, in this order.
enum class SetupStage { checking, unreachable, registration, login, mfa };
const char* setupStageName(SetupStage stage);

// The server check allows this long before the screen says the server cannot be reached.
inline constexpr int kSetupServerCheckLimitMs = 8000;

// The info toast after a forgotten-password request: the answer's `message` when it is a text.
std::string forgotPasswordInfoText(const nlohmann::json& answer);
// "Brennic 2026"
std::string setupFooterText(int year);
int currentLocalYear();

}  // namespace vantrel
