#pragma once
// Poppler's functions as the app calls them, for the files built with its headers.
#include <poppler.h>

namespace vantrel {

// Poppler opens with the first PDF, not with the app: it and what it pulls in (NSS, the image
// codecs, colour management) were about a sixth of the symbols a start-up bound.
struct PopplerFunctions {
  decltype(&poppler_document_new_from_file) documentNewFromFile = nullptr;
  decltype(&poppler_document_get_n_pages) documentGetNPages = nullptr;
  decltype(&poppler_document_get_page) documentGetPage = nullptr;
  decltype(&poppler_page_get_size) pageGetSize = nullptr;
  decltype(&poppler_page_render) pageRender = nullptr;
};

// Null when the library or one of these functions is missing; no document opens then.
const PopplerFunctions* popplerFunctions();

}  // namespace vantrel
