#pragma once
// The REST client the authenticated media cache downloads through: its bearer token for every
// request and its refresh when a download is refused. The session sets it on every configure.
#include <memory>

namespace vantrel {

class ApiClient;

void setMediaCacheApiClient(std::weak_ptr<ApiClient> api);
std::shared_ptr<ApiClient> mediaCacheApiClient();

}  // namespace vantrel
