#pragma once
// The page of a web app, rendered by WebKit. Only this file pair knows WebKit; its header stays
// free of WebKit's so that including it costs nothing. The web app's block rules apply while
// ad blocking is on: a blocked domain gets no request (not the page, no frame, no resource), and
// a hidden element's selector gets `display: none`. Popups open nowhere while popup blocking is
// on, and in this view otherwise. Only https pages (and http on the loopback host) are shown.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "application/models/web_apps/web_app_block_rule.h"

namespace vantrel {

class WebAppWebSurface : public Gtk::Box {
 public:
  // `account`: the signed-in user's id; each account keeps its own cookies, storage and cache
  // (under folders named by a digest of the id), so one account's web logins never reach another.
  explicit WebAppWebSurface(const std::string& account);
  ~WebAppWebSurface() override;

  // Loads `url` once the rules are in force (a rule list is compiled before the first request).
  void load(const std::string& url);
  void goBack();
  void setPopupBlocking(bool on);
  void setBlocking(std::vector<WebAppBlockRule> rules, bool adBlocking);

  std::function<void(bool loading)> onLoading;
  std::function<void()> onFailed;  // the page could not be reached
  std::function<void(bool canGoBack)> onCanGoBack;

  std::string title() const;
  std::string currentUrl() const;
  // The rendered page as a PNG file (tests); calls back with success.
  void snapshotPng(const std::string& path, std::function<void(bool)> done);
  // A domain or selector as the rules accept it; none for anything else.
  static std::optional<std::string> blockableDomain(const std::string& value);
  static bool hideableSelector(const std::string& value);
  // Whether the viewer shows `url` at all (https, or http to the loopback host).
  static bool showableUrl(const std::string& url);
  // Whether `url`'s host is `domain` or under it.
  static bool hostBlocked(const std::string& url, const std::vector<std::string>& domains);

  struct Impl;

 private:
  void applyRules();
  Impl* impl_;
};

}  // namespace vantrel
