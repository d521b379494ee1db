/*
 * Registers the ticket list and the new-ticket form as pages built without an argument, and the
 * detail page through a factory that hands it the ticket id from the page's argument.
 */
#include "application/screens/feedback/feedback_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/feedback/feedback_detail_screen.h"
#include "application/screens/feedback/feedback_new_screen.h"
#include "application/screens/feedback/feedback_screen.h"

namespace vantrel {

void registerFeedbackScreensFeature(FeatureRegistry& r) {
  r.registerPage<FeedbackScreen>();
  r.registerPage<FeedbackNewScreen>();
  r.registerPage<FeedbackDetailScreen>([](const AppPage& page) { return Gtk::make_managed<FeedbackDetailScreen>(page.arg); });
}

}  // namespace vantrel
