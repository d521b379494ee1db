/*
 * Checks plain functions of their arguments, with no widget or stored state: the height reserved
 * for the system keyboard, the tablet test on the environment, and the capitals and first page a
 * field gets.
 */
#include "application/core/keyboard/keyboard_host_rules.h"

#include <gtest/gtest.h>

using namespace vantrel;

TEST(KeyboardHostRules, LomiriReserveByOrientationAndFormFactor) {
  struct Case {
    double w, h;
    bool tablet;
    double want;
  };
  // The share is taken of the height, never the width: 0.40 * 800 = 320 and 0.49 * 400 = 196. The
  // 600 square gives 240, where the landscape share would give 294.
  const std::vector<Case> cases = {
      {400, 800, false, 320},   // portrait phone 40 %
      {800, 1000, true, 310},   // portrait tablet 31 %
      {800, 400, false, 196},   // landscape phone 49 %
      {1000, 800, true, 272},   // landscape tablet 34 %
      {600, 600, false, 240},   // square counts as portrait
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(lomiriKeyboardReserveHeight(c.w, c.h, c.tablet), c.want) << c.w << "x" << c.h << " " << c.tablet;
}

TEST(KeyboardHostRules, TabletIsTheTrimmedLoweredFormFactor) {
  // The whole word has to match once trimmed and lowered, so "tablets" is no tablet, nor is an
  // environment without the variable.
  const std::vector<std::pair<Environment, bool>> cases = {
      {{{"FORM_FACTOR", "tablet"}}, true},  {{{"FORM_FACTOR", "  Tablet\n"}}, true},
      {{{"FORM_FACTOR", "TABLET"}}, true},  {{{"FORM_FACTOR", "handset"}}, false},
      {{{"FORM_FACTOR", "tablets"}}, false}, {{}, false},
  };
  for (const auto& [env, want] : cases) EXPECT_EQ(isUbuntuTouchTablet(env), want) << (env.empty() ? "" : env.begin()->second);
}

TEST(KeyboardHostRules, AutoCapitalizeAndFirstPageForAField) {
  using K = KeyboardType;
  using C = TextCapitalization;
  struct Case {
    C caps;
    K type;
    bool option;
    bool capitals;
  };
  // Capitals need the option on and a capitalization other than none. The type can still refuse
  // them: url, email, visiblePassword, number and phone do, while signedNumber and decimalNumber
  // do not, although both open on the numeric page.
  const std::vector<Case> cases = {
      {C::sentences, K::text, true, true},       {C::sentences, K::multiline, true, true},
      {C::sentences, K::text, false, false},     {C::none, K::text, true, false},
      {C::words, K::none, true, true},           {C::sentences, K::url, true, false},
      {C::sentences, K::email, true, false},     {C::sentences, K::visiblePassword, true, false},
      {C::sentences, K::number, true, false},    {C::sentences, K::phone, true, false},
      {C::characters, K::decimalNumber, true, true}, {C::sentences, K::signedNumber, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vantrelAutoCapitalizeForField(c.caps, c.type, c.option), c.capitals)
        << static_cast<int>(c.caps) << " " << static_cast<int>(c.type) << " " << c.option;
  for (auto t : {K::phone, K::number, K::signedNumber, K::decimalNumber}) EXPECT_TRUE(vantrelKeyboardOpensNumeric(t));
  for (auto t : {K::text, K::multiline, K::email, K::url, K::visiblePassword, K::none})
    EXPECT_FALSE(vantrelKeyboardOpensNumeric(t));
}
