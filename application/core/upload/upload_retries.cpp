/*
 * Raises the upload cancellation error and tells cancellations from other failures by the type and
 * kind of the exception.
 */
#include "application/core/upload/upload_retries.h"

#include "platform/async/errors.h"
#include "platform/http/request.h"

namespace vantrel {

void throwUploadCancelled(const std::string& path) {
  platform::http::Request r;
  // No request is sent; this one only carries the path for the error.
  r.path = path;
  throw ApiException(std::move(r), std::nullopt, platform::http::FailureKind::cancelled, "Upload cancelled");
}

void checkUploadCancelled(const platform::CancellationToken& token) {
  if (token.isCancelled()) throwUploadCancelled();
}

// `error` must not be null, since rethrowing a null pointer is undefined.
bool isUploadCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& f) {
    return f.kind == platform::http::FailureKind::cancelled;
  } catch (const platform::OperationCancelled&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vantrel
