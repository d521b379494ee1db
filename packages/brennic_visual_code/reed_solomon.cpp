/*
 * Builds power and log tables for GF(2^8), then uses them to append parity bytes to a message and
 * to repair damaged words. Polynomials are vectors with the highest power first, so a codeword is
 * itself a polynomial whose last byte is the constant term. Encoding appends the remainder of a
 * division by the generator. Decoding goes from syndromes to a locator polynomial, then to error
 * positions and values, and tests the syndromes again before it returns anything.
 */
#include "packages/brennic_visual_code/reed_solomon.h"

#include <algorithm>

namespace brennic_visual_code {

ReedSolomon::ReedSolomon() {
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    exp_[i] = static_cast<uint8_t>(x);
    log_[x] = static_cast<uint8_t>(i);
    const bool high = (x & 0x80) != 0;
    x <<= 1;
    if (high) x ^= 0x11d;
    x &= 0x1ff;
  }
  // Logs go up to 254, so the sum of two reaches 508: the repeated half lets mul skip the modulo
  // and lets inverse(1) read exp_[255].
  for (int j = 255; j < 512; ++j) exp_[j] = exp_[j - 255];
  // Needs the finished tables, since polyMul and pow read them. The roots are 2^0 to 2^23, the
  // same points that syndromes evaluates.
  generator_ = {1};
  for (int i = 0; i < kParity; ++i) generator_ = polyMul(generator_, {1, pow(i)});
}

uint8_t ReedSolomon::mul(uint8_t a, uint8_t b) const {
  if (a == 0 || b == 0) return 0;
  return exp_[log_[a] + log_[b]];
}

// z must not be zero: log_[0] is 0, just like log_[1], so a zero divisor would act as 1.
uint8_t ReedSolomon::div(uint8_t y, uint8_t z) const {
  if (y == 0) return 0;
  return exp_[(log_[y] - log_[z] + 255) % 255];
}

uint8_t ReedSolomon::inverse(uint8_t x) const { return exp_[255 - log_[x]]; }

uint8_t ReedSolomon::pow(int k) const {
  int e = (k * log_[2]) % 255;
  if (e < 0) e += 255;
  return exp_[e];
}

ReedSolomon::Poly ReedSolomon::polyScale(const Poly& p, uint8_t x) const {
  Poly out(p.size());
  for (size_t i = 0; i < p.size(); ++i) out[i] = mul(p[i], x);
  return out;
}

ReedSolomon::Poly ReedSolomon::polyAdd(const Poly& p, const Poly& q) const {
  Poly out(std::max(p.size(), q.size()), 0);
  // Both inputs are aligned at the constant term: {1, 2} + {3} gives {1, 1}, because 2 ^ 3 = 1.
  for (size_t i = 0; i < p.size(); ++i) out[i + out.size() - p.size()] = p[i];
  for (size_t i = 0; i < q.size(); ++i) out[i + out.size() - q.size()] ^= q[i];
  return out;
}

ReedSolomon::Poly ReedSolomon::polyMul(const Poly& p, const Poly& q) const {
  Poly out(p.size() + q.size() - 1, 0);
  for (size_t j = 0; j < q.size(); ++j)
    for (size_t i = 0; i < p.size(); ++i) out[i + j] ^= mul(p[i], q[j]);
  return out;
}

uint8_t ReedSolomon::polyEval(const Poly& p, uint8_t x) const {
  uint8_t y = p.empty() ? 0 : p[0];
  for (size_t i = 1; i < p.size(); ++i) y = static_cast<uint8_t>(mul(y, x) ^ p[i]);
  return y;
}

std::vector<uint8_t> ReedSolomon::encode(const std::vector<uint8_t>& message) const {
  std::vector<uint8_t> buffer(message.size() + kParity, 0);
  std::copy(message.begin(), message.end(), buffer.begin());
  for (size_t j = 0; j < message.size(); ++j) {
    const uint8_t c = buffer[j];
    if (c == 0) continue;
    // Starts at 1 because the leading coefficient 1 would only clear buffer[j], which is not read
    // again. Later message bytes change as well, hence the copy back after the loop.
    for (int i = 1; i <= kParity; ++i) buffer[j + i] ^= mul(generator_[i], c);
  }
  std::copy(message.begin(), message.end(), buffer.begin());
  return buffer;
}

ReedSolomon::Poly ReedSolomon::syndromes(const std::vector<uint8_t>& codeword, int parity) const {
  // Slot 0 stays zero, so s[k] belongs to the root 2^(k - 1).
  Poly s(parity + 1, 0);
  for (int i = 0; i < parity; ++i) s[i + 1] = polyEval(codeword, pow(i));
  return s;
}

std::optional<std::vector<uint8_t>> ReedSolomon::decode(const std::vector<uint8_t>& codeword, int parity) const {
  const int n = static_cast<int>(codeword.size());
  // Powers of 2 repeat after 255 steps, so in a longer word two positions would share one locator.
  if (n <= parity || n > 255) return std::nullopt;
  const Poly s = syndromes(codeword, parity);
  if (std::all_of(s.begin(), s.end(), [](uint8_t v) { return v == 0; }))
    return std::vector<uint8_t>(codeword.begin(), codeword.end() - parity);

  // Berlekamp-Massey.
  Poly loc = {1};
  Poly old = {1};
  for (int i = 0; i < parity; ++i) {
    const int k = i + 1;
    uint8_t delta = s[k];
    for (size_t j = 1; j < loc.size(); ++j) delta ^= mul(loc[loc.size() - 1 - j], s[k - j]);
    old.push_back(0);
    if (delta != 0) {
      if (old.size() > loc.size()) {
        // After the swap, the addition below still yields the previous loc plus delta x old, while
        // old keeps the previous loc divided by delta.
        Poly next = polyScale(old, delta);
        old = polyScale(loc, inverse(delta));
        loc = next;
      }
      loc = polyAdd(loc, polyScale(old, delta));
    }
  }
  while (loc.size() > 1 && loc[0] == 0) loc.erase(loc.begin());
  const int errors = static_cast<int>(loc.size()) - 1;
  if (errors > parity / 2) return std::nullopt;

  // Chien search by direct evaluation.
  Poly reversed(loc.rbegin(), loc.rend());
  // Index p carries the power n - 1 - p: with n = 101, a root at i = 0 means the last byte, index
  // 100.
  std::vector<int> positions;
  for (int i = 0; i < n; ++i)
    if (polyEval(reversed, pow(i)) == 0) positions.push_back(n - 1 - i);
  if (static_cast<int>(positions.size()) != errors) return std::nullopt;

  // Forney.
  std::vector<uint8_t> xs;
  Poly errata = {1};
  for (int p : positions) {
    const uint8_t x = pow(n - 1 - p);
    xs.push_back(x);
    errata = polyMul(errata, {x, 1});
  }
  Poly reversedS(s.rbegin(), s.rend());
  Poly product = polyMul(reversedS, errata);
  const size_t m = errata.size() - 1;
  Poly omega(product.end() - static_cast<long>(m + 1), product.end());
  std::vector<uint8_t> corrected = codeword;
  for (size_t i = 0; i < xs.size(); ++i) {
    const uint8_t xInv = inverse(xs[i]);
    uint8_t d = 1;
    for (size_t j = 0; j < xs.size(); ++j)
      if (j != i) d = mul(d, static_cast<uint8_t>(1 ^ mul(xInv, xs[j])));
    if (d == 0) return std::nullopt;
    // The zero in s[0] gives omega one extra factor x, which the multiplication by xs[i] cancels.
    const uint8_t y = mul(xs[i], polyEval(omega, xInv));
    corrected[positions[i]] ^= div(y, d);
  }
  const Poly check = syndromes(corrected, parity);
  if (!std::all_of(check.begin(), check.end(), [](uint8_t v) { return v == 0; })) return std::nullopt;
  return std::vector<uint8_t>(corrected.begin(), corrected.end() - parity);
}

}  // namespace brennic_visual_code
