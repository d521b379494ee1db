#pragma once
// Host names and outside endpoints of link previews. They are configuration: code compares
// against these values and never spells a host itself; tests point them at loopback stubs.
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

struct LinkPreviewSettings {
  std::string zorvikHost = "zorvik.brennic.one";
  std::string instagramDomain = "instagram.com";
  std::string tiktokDomain = "tiktok.com";
  std::vector<std::string> tiktokShortHosts = {"vm.tiktok.com", "vt.tiktok.com"};
  std::string skroutzHost = "skroutz.gr";
  std::string youtubeWebHost = "youtube.com";
  std::string youtubeShortHost = "youtu.be";
  std::string youtubeThumbnailHost = "i.ytimg.com";
  std::string imdbWebHost = "imdb.com";

  // Sent with on-device fetches and card images.
  std::string tiktokOembedUrl = "https://www.tiktok.com/oembed";
  std::string tiktokSiteRoot = "https://www.tiktok.com/";
  std::string instagramSiteRoot = "https://www.instagram.com/";
  std::string crawlerInfoUrl = "http://www.facebook.com/externalhit_uatext.php";
  std::string challengeHost = "challenges.cloudflare.com";
  // Full origin of YouTube's oEmbed service ("https://" + web host unless a test points it away).
  std::string youtubeOembedOrigin = "https://www.youtube.com";
  // Origin of Zorvik's meta API; empty means "https://" + zorvikHost.
  std::string zorvikApiOrigin;

  std::string zorvikOrigin() const { return "https://" + zorvikHost; }
  std::string zorvikMetaOrigin() const { return zorvikApiOrigin.empty() ? zorvikOrigin() : zorvikApiOrigin; }
};

// The current settings (never null). Setting new ones recompiles the host-dependent patterns.
std::shared_ptr<const LinkPreviewSettings> linkPreviewSettings();
void setLinkPreviewSettings(LinkPreviewSettings settings);

}  // namespace vantrel
