#include "application/models/chat/contact_info.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

ContactInfo read(const detail::JsonFields& f) {
  ContactInfo c;
  c.name = f.textOr("name", "");
  c.phones = f.textList("phones");
  c.emails = f.textList("emails");
  return c;
}

}  // namespace

ContactInfo ContactInfo::fromJson(const nlohmann::json& j) { return read({j, "ContactInfo", false}); }
ContactInfo ContactInfo::fromJson(nlohmann::json&& j) { return read({j, "ContactInfo", true}); }

nlohmann::ordered_json ContactInfo::toJson() const {
  return {{"name", name}, {"phones", phones}, {"emails", emails}};
}

}  // namespace vantrel
