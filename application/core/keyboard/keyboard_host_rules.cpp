/*
 * Works out, from screen size, environment and field type alone, the height kept for a system
 * keyboard, the tablet test, automatic capitals and the opening page.
 */
#include "application/core/keyboard/keyboard_host_rules.h"

#include "application/core/common/text_trim.h"

namespace vantrel {

double lomiriKeyboardReserveHeight(double screenWidth, double screenHeight, bool isTablet) {
  // An 800 high, 400 wide phone is portrait and gets 800 * 0.40 = 320; turned on its side it gets
  // 400 * 0.49 = 196.
  const bool portrait = screenHeight >= screenWidth;
  const double factor = portrait ? (isTablet ? 0.31 : 0.40) : (isTablet ? 0.34 : 0.49);
  return screenHeight * factor;
}

bool isUbuntuTouchTablet(const Environment& env) {
  auto it = env.find("FORM_FACTOR");
  // An unset variable is ruled out first, since the iterator could not be read; it counts as no
  // tablet.
  return it != env.end() && asciiLowered(trimmedText(it->second)) == "tablet";
}

bool isUbuntuTouchTablet() { return isUbuntuTouchTablet(processEnvironment()); }

bool vantrelAutoCapitalizeForField(TextCapitalization capitalization, KeyboardType type, bool optionOn) {
  if (!optionOn || capitalization == TextCapitalization::none) return false;
  switch (type) {
    case KeyboardType::url:
    case KeyboardType::email:
    case KeyboardType::visiblePassword:
    case KeyboardType::number:
    case KeyboardType::phone: return false;
    default: return true;
  }
}

bool vantrelKeyboardOpensNumeric(KeyboardType type) {
  switch (type) {
    case KeyboardType::phone:
    case KeyboardType::number:
    case KeyboardType::signedNumber:
    case KeyboardType::decimalNumber: return true;
    default: return false;
  }
}

}  // namespace vantrel
