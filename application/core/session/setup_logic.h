#pragma once
// The sign-in screen's rules that need no widgets: its stages, fixed texts and answers.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// Which content the sign-in screen shows, in this order.
enum class SetupStage { checking, unreachable, registration, login, mfa };
const char* setupStageName(SetupStage stage);

namespace setup_text {
inline constexpr const char* kWelcomeFirstUser =
    "Welcome! You are the first user on this server. This account will become the administrator.";
inline constexpr const char* kForgotPassword = "Forgot password?";
inline constexpr const char* kUseResetToken = "Use reset token";
inline constexpr const char* kMfaTitle = "Multi-factor authentication";
inline constexpr const char* kMfaHint = "Enter the 6-digit code from your authenticator, or a recovery code.";
inline constexpr const char* kMfaCodeField = "Authenticator or recovery code";
inline constexpr const char* kVerifyAndSignIn = "Verify and sign in";
inline constexpr const char* kBackToPassword = "Back to password";
inline constexpr const char* kEnterEmailFirst = "Enter your email first";
inline constexpr const char* kForgotFallback = "If that account exists, check your email or another signed-in device.";
inline constexpr const char* kResetTitle = "Reset password";
inline constexpr const char* kResetTokenField = "Reset token";
inline constexpr const char* kNewPasswordField = "New password";
inline constexpr const char* kResetAction = "Reset";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kPasswordUpdated = "Password updated — sign in with the new password.";
inline constexpr const char* kMakerMark = "Brennic";
}  // namespace setup_text

// The server check allows this long before the screen says the server cannot be reached.
inline constexpr int kSetupServerCheckLimitMs = 8000;

// The info toast after a forgotten-password request: the answer's `message` when it is a text.
std::string forgotPasswordInfoText(const nlohmann::json& answer);
// "Brennic 2026"
std::string setupFooterText(int year);
int currentLocalYear();

}  // namespace vantrel
