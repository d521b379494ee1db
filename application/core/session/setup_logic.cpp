/*
 * Turns sign-in screen state and server answers into plain strings, with no state of its own, so
 * each function can be used alone.
 */
#include "application/core/session/setup_logic.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace vantrel {

const char* setupStageName(SetupStage stage) {
  switch (stage) {
    case SetupStage::checking: return "checking";
    case SetupStage::unreachable: return "unreachable";
    // The text is "register", but that word is a C++ keyword, so the enumerator needs another
    // name.
    case SetupStage::registration: return "register";
    case SetupStage::login: return "login";
    case SetupStage::mfa: return "mfa";
  }
  return "checking";
}

std::string forgotPasswordInfoText(const nlohmann::json& answer) {
  if (answer.is_object()) {
    // Looks the key up without creating it; an answer such as {"message": 5} gets the fallback
    // text.
    auto it = answer.find("message");
    if (it != answer.end() && it->is_string()) return it->get<std::string>();
  }
  return setup_text::kForgotFallback;
}

std::string setupFooterText(int year) { return std::string(setup_text::kMakerMark) + " " + std::to_string(year); }

int currentLocalYear() {
  GDateTime* now = g_date_time_new_now_local();
  int year = g_date_time_get_year(now);
  g_date_time_unref(now);
  return year;
}

}  // namespace vantrel
