/*
 * Keeps logging and throwing out of the list templates, so their header needs no glib.
 */
#include "application/models/common/record_list.h"

#include <glib.h>

namespace vantrel::detail {

void reportSkippedRecord(const char* what, std::size_t index, const char* reason) {
  g_warning("%s: skipped element %zu: %s", what, index, reason);
}

void throwNotAList(const char* what, const nlohmann::json& value) {
  // Reads like "conversations: expected a list, got object".
  throw ParseError(ParseError::Kind::type, what, "", std::string("expected a list, got ") + value.type_name());
}

}  // namespace vantrel::detail
