#pragma once
// Serialises a multipart/form-data body as one input stream: the part headers from memory and
// file contents read from disk as the body is sent, so large uploads are never held in memory.
#include <gio/gio.h>

#include <string>

#include "platform/http/request.h"

namespace platform::http {

struct MultipartStream {
  GInputStream* stream = nullptr;  // owned by the caller
  goffset length = 0;
  std::string contentType;         // with the boundary
};

// Throws std::runtime_error when a file part cannot be opened.
MultipartStream buildMultipartStream(const MultipartBody& body);

}  // namespace platform::http
