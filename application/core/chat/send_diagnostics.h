#pragma once
// The send diagnostics log: slow and suspicious events of the send road.
#include <deque>
#include <functional>
#include <string>

namespace vantrel {

struct SendDiagnosticsLine {
  std::string line;
  bool error = false;
};

// Written when elapsedMs reaches thresholdMs; an error from 3000 ms on.
void logComposerSendIfSlow(long long elapsedMs, const std::string& line, long long thresholdMs = 2000);
void logComposerSendSuspicious(const std::string& line);
// The most recent lines (at most 200), oldest first.
const std::deque<SendDiagnosticsLine>& sendDiagnosticsLines();
void clearSendDiagnostics();
// The offline debug log installs this (the line and whether it is an error); empty removes it.
void setComposerSendHook(std::function<void(const std::string&, bool)> hook);

}  // namespace vantrel
