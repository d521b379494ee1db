#pragma once
// The device's own look at a linked page, for links whose server preview lacks an image or a
// real title: Open Graph tags read under a link-preview crawler's identity, and for TikTok its
// oEmbed answer and the JSON embedded in its page. Best effort; nothing is stored.
#include <memory>
#include <optional>
#include <string>

#include "application/core/chat/link_preview/link_preview_rules.h"
#include "platform/async/task.h"
#include "platform/http/public_fetch.h"

namespace vantrel {

class OnDeviceLinkPreviewFetcher {
 public:
  explicit OnDeviceLinkPreviewFetcher(platform::http::PublicFetchOptions options = {});

  // link, instagram and tiktok fetch; zorvik and unknown give none without a request.
  platform::Task<std::optional<LinkPreview>> fetch(LinkPreviewTarget target);
  // Always a preview (the fallback at worst).
  platform::Task<LinkPreview> fetchTiktok(std::string url);
  platform::Task<LinkPreview> fetchInstagram(std::string url);
  platform::Task<std::optional<LinkPreview>> fetchGeneric(std::string url);

  // The page as text when it answers 200..399; none for other statuses below 500. Throws on
  // 500 and above and on transport failures.
  platform::Task<std::optional<std::string>> fetchPageHtml(std::string url, std::string userAgent,
                                                           std::string acceptLanguage);

 private:
  platform::Task<std::optional<LinkPreview>> fetchTiktokOembed(std::string url);
  // The page of one identity, or none when it fails, is no page or is a challenge.
  platform::Task<std::optional<std::string>> tryPage(std::string url, std::string userAgent, std::string acceptLanguage);

  std::shared_ptr<platform::http::PublicWebClient> client_;
};

inline constexpr const char* kWhatsAppCrawlerAgent = "WhatsApp/2";
std::string facebookCrawlerAgent();

// The process-wide fetcher, created on first use.
OnDeviceLinkPreviewFetcher& onDeviceLinkPreviewFetcher();
platform::Task<std::optional<LinkPreview>> fetchLinkPreviewOnDevice(LinkPreviewTarget target);
// Tests only: replaces the process-wide fetcher (for loopback stubs with the address check off).
void replaceOnDeviceLinkPreviewFetcherForTests(std::unique_ptr<OnDeviceLinkPreviewFetcher> fetcher);

}  // namespace vantrel
