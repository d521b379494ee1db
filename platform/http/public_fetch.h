#pragma once
// GET of pages on outside web sites, for previews a device builds itself. A session of its own:
// no base URL, no interceptors, no cookies, no proxy and never the chat server's credentials.
// Because the address comes from a message another person wrote, the fetch refuses to reach
// loopback, private, link-local, multicast and other non-public addresses: the host is checked
// after its DNS lookup, the connected peer again (a second lookup may answer differently), and
// every redirect is checked the same way before it is followed.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/http/request.h"

namespace platform::http {

struct PublicFetchOptions {
  std::chrono::milliseconds connectTimeout{12000};
  // Until the answer starts, and between two chunks of its body.
  std::chrono::milliseconds receiveTimeout{12000};
  // The body is read up to this many bytes; the rest is never read.
  std::size_t maxBodyBytes = 900000;
  int maxRedirects = 5;
  // Only tests that stub outside sites on loopback switch the address check off, or exempt the
  // one loopback address their stub listens on (every other address is still checked).
  bool allowNonPublicAddresses = false;
  std::vector<std::string> exemptAddresses;
};

struct PublicFetchResult {
  int status = 0;
  std::string finalUrl;
  Headers headers;
  std::string body;  // at most maxBodyBytes
  bool truncated = false;
};

class PublicWebClient {
 public:
  explicit PublicWebClient(PublicFetchOptions options = {});
  ~PublicWebClient();
  PublicWebClient(const PublicWebClient&) = delete;
  PublicWebClient& operator=(const PublicWebClient&) = delete;

  const PublicFetchOptions& options() const;

  // Completes with any status (redirects followed); fails with RequestFailure on a transport
  // error, a time-out, a refused address (connectionError, "The address is not public"), a
  // scheme other than http and https, or too many redirects (badResponse).
  Task<PublicFetchResult> get(std::string url, Headers headers = {});

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// The address (IPv4 or IPv6 text) is not on the public internet: unspecified, loopback,
// private, shared (100.64/10), link-local, multicast, reserved, broadcast, documentation,
// IPv6 unique-local, or an IPv4-mapped/compatible form of any of these. Not an address: true.
bool isNonPublicAddress(const std::string& address);

}  // namespace platform::http
