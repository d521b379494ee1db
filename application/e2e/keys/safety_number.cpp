/*
 * Derives a number two people can compare, by hashing a label, a shared context and both keys in
 * sorted order, then mapping digest bytes to digits. Both sides must pass the same context, which
 * contextFor builds from the user ids.
 */
#include "application/e2e/keys/safety_number.h"

#include <algorithm>
#include <string_view>

#include "platform/async/async.h"

namespace vantrel::E2eSafetyNumber {

namespace {
constexpr std::string_view kLabel = "vantrel-safety-1|";
static_assert(kLabel.size() == 17);
}  // namespace

std::string computeNow(const e2ecrypto::Bytes& first, const e2ecrypto::Bytes& second, const std::string& context) {
  // Lexicographic order of unsigned bytes, a prefix first.
  const bool swap = std::lexicographical_compare(second.begin(), second.end(), first.begin(), first.end());
  // Equal keys leave swap false, and either order then gives the same input.
  const auto& a = swap ? second : first;
  const auto& b = swap ? first : second;
  e2ecrypto::Bytes input(kLabel.begin(), kLabel.end());
  input.insert(input.end(), context.begin(), context.end());
  input.insert(input.end(), a.begin(), a.end());
  input.insert(input.end(), b.begin(), b.end());
  const auto digest = e2ecrypto::sha512(input);
  std::string out;
  // 60 digits and 11 spaces between the groups.
  out.reserve(71);
  for (int i = 0; i < 60; ++i) {
    if (i > 0 && i % 5 == 0) out += ' ';
    // One digest byte makes one digit: 137 gives 7. SHA-512 yields 64 bytes, so the last four stay
    // unused.
    out += static_cast<char>('0' + digest[static_cast<size_t>(i)] % 10);
  }
  return out;
}

platform::Task<std::string> compute(e2ecrypto::Bytes first, e2ecrypto::Bytes second, std::string context) {
  auto job = [first = std::move(first), second = std::move(second), context = std::move(context)] {
    e2ecrypto::ThreadStateGuard release;
    return computeNow(first, second, context);
  };
  co_return co_await platform::runInWorker(std::move(job));
}

std::string contextFor(const std::string& userA, const std::string& userB) {
  // Compares as text, not as numbers: "9" and "10" give "10:9" either way round.
  return userA < userB ? userA + ":" + userB : userB + ":" + userA;
}

}  // namespace vantrel::E2eSafetyNumber
