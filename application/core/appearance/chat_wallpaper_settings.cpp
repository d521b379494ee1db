/*
 * Changes a conversation's wallpaper preferences on the server and refreshes the local state
 * afterwards. Each setter builds a JSON body holding the keys it means to change and ends in
 * patchPrefs(), which sends it and then waits in reloadMeState() for the new state. Adding and
 * removing photos first work out the new list from the current state, then either send it as a
 * playlist of two or more or fall back to setConversationWallpaper() for a single photo or none. A
 * returned task therefore finishes only after the reload, and exceptions from the request reach
 * the caller.
 */
#include "application/core/appearance/chat_wallpaper_settings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "platform/async/completer.h"
#include "platform/http/client.h"

namespace vantrel {

using nlohmann::json;

namespace {

// Reads the conversation's state again and waits for the new value.
platform::Task<void> reloadMeState(platform::state::ProviderContainer& c, std::string conversationId) {
  const auto& provider = conversationMeStateProvider(conversationId);
  c.invalidate(provider);
  // The fresh read may already hold a value, and then there is no later change to wait for.
  if (!c.read(provider).isLoading()) co_return;
  // Shared with the listener, which may be called more than once; the isCompleted() check lets
  // only the first settled state complete it.
  auto done = std::make_shared<platform::Completer<bool>>();
  auto sub = c.listen(provider, [done](const auto*, const auto& v) {
    if (!v.isLoading() && !done->isCompleted()) done->complete(true);
  });
  (void)co_await done->task();
  sub.cancel();
}

platform::Task<void> patchPrefs(platform::state::ProviderContainer& c, std::string conversationId, json body) {
  auto api = c.read(apiClientInputProvider);
  // Thrown before anything is sent, so the state is left as it was.
  if (!api) throw std::runtime_error("Not signed in");
  auto patch = api->http().patch("/api/conversations/" + platform::http::pathSegment(conversationId) + "/prefs",
                                 std::move(body));
  (void)co_await std::move(patch);
  // Reached only when the PATCH did not throw; a failed change causes no reload.
  co_await reloadMeState(c, conversationId);
}

json oneKey(const char* key, json value) {
  // The body names a single preference, so the setters below send nothing about the others.
  json body = json::object();
  body[key] = std::move(value);
  return body;
}

}  // namespace

const char* wallpaperDimTintName(WallpaperDimTint t) {
  switch (t) {
    case WallpaperDimTint::gray: return "gray";
    case WallpaperDimTint::black: return "black";
    case WallpaperDimTint::white: break;
  }
  // Also the answer for a value outside the enum, so the body always gets a name.
  return "white";
}

platform::Task<void> setConversationWallpaper(platform::state::ProviderContainer& c, std::string conversationId,
                                              std::optional<std::string> id, double opacity, WallpaperDimTint tint) {
  json body;
  // Removal sends an explicit null; leaving the key out would not ask for any change of the photo.
  body["wallpaperId"] = id ? json(*id) : json(nullptr);
  // Also on removal: a playlist left on the server would bring the photos back.
  body["clearWallpaperPlaylist"] = true;
  // True only when the id begins with the prefix. Other ids, and a removal, send neither opacity
  // nor tint.
  if (id && id->rfind("photo:", 0) == 0) {
    body["wallpaperOpacity"] = clampWallpaperOpacity(opacity);
    body["wallpaperDimTint"] = wallpaperDimTintName(tint);
  }
  co_await patchPrefs(c, std::move(conversationId), std::move(body));
}

platform::Task<int> addConversationWallpapersToPlaylist(platform::state::ProviderContainer& c,
                                                        std::string conversationId, std::vector<std::string> ids,
                                                        WallpaperDimTint tint, double opacity) {
  const ConversationMeState* state = c.read(conversationMeStateProvider(conversationId)).valueOrNull();
  const ConversationMeState s = state ? *state : ConversationMeState{};
  // An empty playlist may still mean one photo is set; that photo goes first, so adding to it
  // makes a rotation of both.
  std::vector<std::string> list = resolveChatWallpaperPlaylist(s);
  if (list.empty())
    if (auto current = resolveChatWallpaperId(s)) list.push_back(*current);
  std::vector<std::string> added;
  for (auto& id : ids) {
    // The list grows inside the loop, so repeats within ids are caught as well: with a in the
    // list, adding b, b and an empty id adds b once.
    if (id.empty() || std::find(list.begin(), list.end(), id) != list.end()) continue;
    list.push_back(id);
    added.push_back(id);
  }
  if (added.empty()) co_return 0;
  // The cut takes from the end, so photos already in the rotation stay and the newest are lost.
  // With 99 in it and 3 new ones, 102 is cut to 100 and kept becomes 1.
  if (list.size() > kWallpaperPlaylistMax) list.resize(kWallpaperPlaylistMax);
  // Only what the rotation still holds after the cut counts as added.
  const int kept = static_cast<int>(std::count_if(added.begin(), added.end(), [&](const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  }));
  // A full rotation sends no request, so its opacity and tint stay as they were too.
  if (kept == 0) co_return 0;
  if (list.size() >= 2) {
    json body;
    body["wallpaperIds"] = list;
    // A conversation without an interval gets 60 seconds, passed through the same clamp as a
    // stored one.
    body["wallpaperRotateSeconds"] = clampWallpaperRotateSeconds(s.wallpaperRotateSeconds.value_or(60));
    body["wallpaperOpacity"] = clampWallpaperOpacity(opacity);
    body["wallpaperDimTint"] = wallpaperDimTintName(tint);
    // The active photo is sent along unchanged, so adding others does not switch to one of them.
    if (s.wallpaperId) body["wallpaperId"] = *s.wallpaperId;
    co_await patchPrefs(c, std::move(conversationId), std::move(body));
  } else {
    // Only one photo in all: there was none before, so it is set as a plain wallpaper and no
    // playlist is sent.
    co_await setConversationWallpaper(c, std::move(conversationId), list.front(), opacity, tint);
  }
  co_return kept;
}

platform::Task<int> addConversationWallpaperToPlaylist(platform::state::ProviderContainer& c,
                                                       std::string conversationId, std::string id,
                                                       WallpaperDimTint tint, double opacity) {
  // Hands on the batch call's task, so the result is 1 when the photo was added, and 0 when it was
  // there already, was empty or did not fit.
  return addConversationWallpapersToPlaylist(c, std::move(conversationId), {std::move(id)}, tint, opacity);
}

platform::Task<void> removeConversationWallpaperFromPlaylist(platform::state::ProviderContainer& c,
                                                             std::string conversationId, std::string id) {
  const ConversationMeState* state = c.read(conversationMeStateProvider(conversationId)).valueOrNull();
  const ConversationMeState s = state ? *state : ConversationMeState{};
  std::vector<std::string> list = resolveChatWallpaperPlaylist(s);
  if (list.empty())
    if (auto current = resolveChatWallpaperId(s)) list.push_back(*current);
  // An id that is not in the list removes nothing, but the request below is still sent with the
  // same photos.
  if (auto at = std::find(list.begin(), list.end(), id); at != list.end()) list.erase(at);
  if (list.empty()) {
    co_await setConversationWallpaper(c, std::move(conversationId), std::nullopt);
  } else if (list.size() == 1) {
    // Going through the single-photo call also clears the server's playlist. Opacity falls back to
    // 0.3 when the conversation has none stored.
    co_await setConversationWallpaper(c, std::move(conversationId), list.front(), s.wallpaperOpacity.value_or(0.3),
                                      resolveChatWallpaperDimTint(s));
  } else {
    json body;
    body["wallpaperIds"] = list;
    // Interval and opacity are sent only when stored, so an unset preference is not turned into a
    // fixed value by a removal.
    if (s.wallpaperRotateSeconds) body["wallpaperRotateSeconds"] = clampWallpaperRotateSeconds(*s.wallpaperRotateSeconds);
    if (s.wallpaperOpacity) body["wallpaperOpacity"] = clampWallpaperOpacity(*s.wallpaperOpacity);
    body["wallpaperDimTint"] = wallpaperDimTintName(resolveChatWallpaperDimTint(s));
    // The active photo must be one of those left. From a, b, c with b active, removing c keeps b,
    // while removing b makes a active.
    const bool activeStays = s.wallpaperId && std::find(list.begin(), list.end(), *s.wallpaperId) != list.end();
    body["wallpaperId"] = activeStays ? *s.wallpaperId : list.front();
    co_await patchPrefs(c, std::move(conversationId), std::move(body));
  }
}

platform::Task<void> setConversationWallpaperOpacity(platform::state::ProviderContainer& c, std::string conversationId,
                                                     double opacity) {
  // Clamped before sending, so callers may pass a raw slider value.
  co_await patchPrefs(c, std::move(conversationId), oneKey("wallpaperOpacity", clampWallpaperOpacity(opacity)));
}

platform::Task<void> setConversationWallpaperDimTint(platform::state::ProviderContainer& c, std::string conversationId,
                                                     WallpaperDimTint tint) {
  co_await patchPrefs(c, std::move(conversationId), oneKey("wallpaperDimTint", wallpaperDimTintName(tint)));
}

platform::Task<void> setConversationWallpaperShuffle(platform::state::ProviderContainer& c, std::string conversationId,
                                                     bool shuffle) {
  co_await patchPrefs(c, std::move(conversationId), oneKey("wallpaperShuffle", shuffle));
}

platform::Task<void> setConversationWallpaperRotateSeconds(platform::state::ProviderContainer& c,
                                                           std::string conversationId, std::int64_t seconds) {
  // The same clamp as in the playlist calls, so an interval set here and one sent with a list obey
  // one range.
  co_await patchPrefs(c, std::move(conversationId),
                      oneKey("wallpaperRotateSeconds", clampWallpaperRotateSeconds(seconds)));
}

}  // namespace vantrel
