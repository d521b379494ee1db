/*
 * Builds messages, rows and media records with fixed ids and one fixed time, so a test sets just
 * the fields it is about. message() gives a plain value to change first; ptr() then moves it into
 * a shared const record, and row() wraps that for the viewer "me".
 */
#pragma once
// Small builders of messages for the bubble rule tables.
#include <chrono>
#include <memory>
#include <string>

#include "application/core/chat/bubbles/bubble_rules.h"

namespace bubbletest {

inline const vantrel::Timestamp kT0 = vantrel::Timestamp(std::chrono::seconds(1767261600));  // 10:00 UTC

inline vantrel::Message message(std::string type, std::optional<std::string> text = std::nullopt) {
  vantrel::Message m;
  m.id = "m1";
  m.conversationId = "c1";
  m.senderId = "me";
  m.type = std::move(type);
  m.text = std::move(text);
  m.createdAt = kT0;
  // Flag and ciphertext together keep the message from counting as a plaintext fallback until a
  // test clears both.
  m.encrypted = true;
  m.ciphertext = "x";
  return m;
}
inline vantrel::MessagePtr ptr(vantrel::Message m) { return std::make_shared<const vantrel::Message>(std::move(m)); }
inline vantrel::BubbleRowInput row(vantrel::Message m, bool mine = true) {
  vantrel::BubbleRowInput in;
  in.message = ptr(std::move(m));
  in.isMine = mine;
  in.viewerId = "me";
  return in;
}
inline vantrel::MediaInfo media(int w, int h, std::string url = "/api/media/files/a") {
  vantrel::MediaInfo mi;
  mi.url = std::move(url);
  mi.width = w;
  mi.height = h;
  return mi;
}

}  // namespace bubbletest
