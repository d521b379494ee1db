#pragma once
// The short texts users see for failures, and the shared predicates that call a failure transient.
#include <exception>
#include <string>

#include "platform/http/request.h"

namespace vantrel {

using ApiException = platform::http::RequestFailure;

std::string apiErrorMessage(const std::exception& error);
std::string apiErrorMessage(const std::exception_ptr& error);
std::string sendErrorMessage(const std::exception& error);
std::string sendErrorMessage(const std::exception_ptr& error);

bool isTransientNetworkError(const ApiException& failure);
bool isTransientNetworkFailureMessage(const std::string& text);
bool isTransientUploadError(const std::exception& error);
bool isTransientUploadError(const std::exception_ptr& error);

std::string requestApiPath(const ApiException& failure);
bool isExpectedMissingChatResource(const ApiException& failure);

}  // namespace vantrel
