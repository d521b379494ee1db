#pragma once
// The running package downloads of the process: key (`apkDownloadKey`) to progress in hundredths.
// A key is present exactly while its download runs; every change publishes a new map.
#include <map>
#include <string>

#include "platform/state/state.h"

namespace vantrel {

using ApkDownloadProgress = std::map<std::string, double>;

class ApkDownloadProgressNotifier : public platform::state::Notifier<ApkDownloadProgress> {
 public:
  ApkDownloadProgress build() override { return {}; }
  // False when the key already runs; else it starts at 0.
  bool tryBegin(const std::string& key);
  void setProgress(const std::string& key, double fraction);
  void end(const std::string& key);
  bool isActive(const std::string& key) const { return state().contains(key); }
};

extern const platform::state::NotifierProvider<ApkDownloadProgressNotifier> apkDownloadProgressProvider;

}  // namespace vantrel
