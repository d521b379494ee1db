#include "application/core/chat/link_preview/link_preview_fetch.h"

#include <glib.h>

#include <vector>

#include "application/core/chat/link_preview/link_preview_meta.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "platform/http/request.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

constexpr const char* kDefaultLanguage = "en-US,en;q=0.9";
constexpr const char* kGreekLanguage = "el-GR,el;q=0.9,en;q=0.8";

std::optional<std::string> nonEmpty(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

std::string utf8Lenient(const std::string& bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out = valid;
  g_free(valid);
  return out;
}

std::string hostOrUrl(const std::string& url) { return linkPreviewHostOf(url).value_or(url); }

LinkPreview tiktokPreviewFromFields(const std::optional<std::string>& author, const std::optional<std::string>& image,
                                    const std::optional<std::string>& title, const std::string& url) {
  LinkPreview p;
  p.url = url;
  p.kind = "tiktok";
  p.siteName = "TikTok";
  p.title = title && !title->empty() && !linkPreviewIsGenericTitle(*title, "tiktok") ? *title : tiktokFallbackTitle(url);
  if (image && !image->empty() && !linkPreviewIsGenericTiktokImage(image)) p.imageUrl = image;
  p.author = author ? author : tiktokAuthorFromUrl(url);
  return p;
}

LinkPreview instagramFromOg(const std::string& url, const OgMeta& m) {
  LinkPreview p;
  p.url = url;
  p.kind = "instagram";
  p.siteName = "Instagram";
  p.title = instagramTitleFromOg(m.title, m.description, url);
  p.description = nonEmpty(m.description);
  p.imageUrl = nonEmpty(m.image);
  p.author = authorFromInstagramDescription(m.description);
  return p;
}

LinkPreview genericLinkFromOg(const std::string& url, const OgMeta& m) {
  const std::string host = hostOrUrl(url);
  const std::string site = !m.siteName.empty() ? m.siteName : host;
  std::string title = trimmedText(m.title);
  if (title.empty() || asciiLowered(title) == asciiLowered(site) || asciiLowered(title) == asciiLowered(host)) {
    title = linkPreviewTitleFromUrl(url).value_or(site);
  }
  LinkPreview p;
  p.url = url;
  p.kind = "link";
  p.title = title;
  p.description = nonEmpty(m.description);
  p.imageUrl = nonEmpty(m.image);
  p.siteName = site;
  return p;
}

std::unique_ptr<OnDeviceLinkPreviewFetcher>& processFetcher() {
  static std::unique_ptr<OnDeviceLinkPreviewFetcher> f;
  return f;
}

}  // namespace

std::string facebookCrawlerAgent() {
  return "facebookexternalhit/1.1 (+" + linkPreviewSettings()->crawlerInfoUrl + ")";
}

OnDeviceLinkPreviewFetcher::OnDeviceLinkPreviewFetcher(platform::http::PublicFetchOptions options)
    : client_(std::make_shared<platform::http::PublicWebClient>(options)) {}

platform::Task<std::optional<std::string>> OnDeviceLinkPreviewFetcher::fetchPageHtml(std::string url, std::string userAgent,
                                                                                     std::string acceptLanguage) {
  platform::http::Headers headers;
  headers["User-Agent"] = userAgent;
  headers["Accept"] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
  headers["Accept-Language"] = acceptLanguage.empty() ? std::string(kDefaultLanguage) : acceptLanguage;
  auto client = client_;
  auto request = client->get(url, headers);
  auto result = co_await std::move(request);
  if (result.status >= 500) {
    throw platform::http::RequestFailure(platform::http::Request{}, std::nullopt, platform::http::FailureKind::badResponse,
                                         "The page answered " + std::to_string(result.status));
  }
  if (result.status < 200 || result.status > 399) co_return std::nullopt;
  co_return utf8Lenient(result.body);
}

platform::Task<std::optional<std::string>> OnDeviceLinkPreviewFetcher::tryPage(std::string url, std::string userAgent,
                                                                               std::string acceptLanguage) {
  try {
    auto page = fetchPageHtml(url, userAgent, acceptLanguage);
    auto html = co_await std::move(page);
    if (!html || isChallengePage(*html)) co_return std::nullopt;
    co_return html;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

platform::Task<std::optional<LinkPreview>> OnDeviceLinkPreviewFetcher::fetchTiktokOembed(std::string url) {
  const auto settings = linkPreviewSettings();
  try {
    platform::http::Headers headers;
    headers["User-Agent"] = kWhatsAppCrawlerAgent;
    headers["Accept"] = "application/json";
    headers["Referer"] = settings->tiktokSiteRoot;
    gchar* q = g_uri_escape_string(url.c_str(), nullptr, FALSE);
    const std::string endpoint = settings->tiktokOembedUrl + (settings->tiktokOembedUrl.find('?') == std::string::npos ? "?" : "&") + "url=" + q;
    g_free(q);
    auto client = client_;
    auto request = client->get(endpoint, headers);
    auto result = co_await std::move(request);
    if (result.status < 200 || result.status > 399) co_return std::nullopt;
    const auto body = platform::http::json::parseOrNull(result.body.empty() ? std::string("{}") : result.body);
    if (!body.is_object()) co_return std::nullopt;
    co_return tiktokPreviewFromFields(platform::http::json::optString(body, "author_name"),
                                      platform::http::json::optString(body, "thumbnail_url"),
                                      platform::http::json::optString(body, "title"), url);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

platform::Task<LinkPreview> OnDeviceLinkPreviewFetcher::fetchTiktok(std::string url) {
  auto oembed = fetchTiktokOembed(url);
  if (auto o = co_await std::move(oembed); o && (o->imageUrl || linkPreviewHasRealTitle(*o))) co_return *o;
  const std::vector<std::string> identities = {kWhatsAppCrawlerAgent, facebookCrawlerAgent()};
  for (const auto& identity : identities) {
    auto attempt = tryPage(url, identity, kDefaultLanguage);
    auto page = co_await std::move(attempt);
    if (!page) continue;
    auto e = extractTiktokEmbedded(*page);
    if (e && (e->cover || e->description)) co_return tiktokPreviewFromFields(e->author, e->cover, e->description, url);
    const auto m = extractOgMeta(*page, url);
    if ((!m.image.empty() && !linkPreviewIsGenericTiktokImage(m.image)) ||
        (!m.title.empty() && !linkPreviewIsGenericTitle(m.title, "tiktok"))) {
      co_return tiktokPreviewFromFields(tiktokAuthorFromUrl(url), nonEmpty(m.image), m.title, url);
    }
  }
  LinkPreview p;
  p.url = url;
  p.kind = "tiktok";
  p.title = tiktokFallbackTitle(url);
  p.siteName = "TikTok";
  p.author = tiktokAuthorFromUrl(url);
  co_return p;
}

platform::Task<LinkPreview> OnDeviceLinkPreviewFetcher::fetchInstagram(std::string url) {
  const std::vector<std::string> identities = {facebookCrawlerAgent(), kWhatsAppCrawlerAgent};
  for (const auto& identity : identities) {
    auto attempt = tryPage(url, identity, kDefaultLanguage);
    auto page = co_await std::move(attempt);
    if (!page) continue;
    const auto m = extractOgMeta(*page, url);
    if (m.image.empty() && (m.title.empty() || linkPreviewIsGenericTitle(m.title, "instagram"))) continue;
    co_return instagramFromOg(url, m);
  }
  LinkPreview p;
  p.url = url;
  p.kind = "instagram";
  p.title = instagramFallbackTitle(url);
  p.siteName = "Instagram";
  co_return p;
}

platform::Task<std::optional<LinkPreview>> OnDeviceLinkPreviewFetcher::fetchGeneric(std::string url) {
  const std::string language = isSkroutzLinkUrl(url) ? kGreekLanguage : kDefaultLanguage;
  const std::vector<std::string> identities = {kWhatsAppCrawlerAgent, facebookCrawlerAgent()};
  for (const auto& identity : identities) {
    auto attempt = tryPage(url, identity, language);
    auto page = co_await std::move(attempt);
    if (!page) continue;
    const auto m = extractOgMeta(*page, url);
    if (m.image.empty() && m.title.empty()) continue;
    co_return genericLinkFromOg(url, m);
  }
  if (auto title = linkPreviewTitleFromUrl(url)) {
    LinkPreview p;
    p.url = url;
    p.kind = "link";
    p.title = *title;
    p.siteName = hostOrUrl(url);
    co_return p;
  }
  co_return std::nullopt;
}

platform::Task<std::optional<LinkPreview>> OnDeviceLinkPreviewFetcher::fetch(LinkPreviewTarget target) {
  switch (target.kind) {
    case LinkPreviewKind::link: {
      auto t = fetchGeneric(target.url);
      co_return co_await std::move(t);
    }
    case LinkPreviewKind::instagram: {
      auto t = fetchInstagram(target.url);
      co_return co_await std::move(t);
    }
    case LinkPreviewKind::tiktok: {
      auto t = fetchTiktok(target.url);
      co_return co_await std::move(t);
    }
    default:
      co_return std::nullopt;
  }
}

OnDeviceLinkPreviewFetcher& onDeviceLinkPreviewFetcher() {
  auto& f = processFetcher();
  if (!f) f = std::make_unique<OnDeviceLinkPreviewFetcher>();
  return *f;
}

platform::Task<std::optional<LinkPreview>> fetchLinkPreviewOnDevice(LinkPreviewTarget target) {
  return onDeviceLinkPreviewFetcher().fetch(std::move(target));
}

void replaceOnDeviceLinkPreviewFetcherForTests(std::unique_ptr<OnDeviceLinkPreviewFetcher> fetcher) {
  processFetcher() = std::move(fetcher);
}

}  // namespace vantrel
