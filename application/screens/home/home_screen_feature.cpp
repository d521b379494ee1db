#include "application/screens/home/home_screen_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/screens/home/group_info_screen.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/home/new_group_screen.h"
#include "application/screens/home/people_screen.h"

namespace vantrel {

void registerHomeScreenFeature(FeatureRegistry& r) {
  r.registerPage<HomeScreen>();
  r.registerPage<ContactInfoScreen>();
  r.registerPage<GroupInfoScreen>();
  r.registerPage<NewGroupScreen>();
  r.registerPage<PeopleScreen>();
}

}  // namespace vantrel
