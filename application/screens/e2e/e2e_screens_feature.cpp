/*
 * Registers the key, device link and backup pages, plus a listener attached at the root so that it
 * works apart from any page.
 */
#include "application/screens/e2e/e2e_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/e2e/e2e_link_device_screen.h"
#include "application/screens/e2e/e2e_link_show_code_listener.h"
#include "application/screens/e2e/settings_e2e_backup_screen.h"
#include "application/screens/e2e/settings_e2e_key_screen.h"

namespace vantrel {

void registerE2eScreensFeature(FeatureRegistry& r) {
  r.registerPage<SettingsE2eKeyScreen>();
  r.registerPage<E2eLinkDeviceScreen>();
  r.registerPage<SettingsE2eBackupScreen>();
  // The factory returns a managed widget, so the container that adds it becomes its owner.
  r.addRootListener("E2eLinkShowCodeListener",
                    []() -> Gtk::Widget& { return *Gtk::make_managed<E2eLinkShowCodeListener>(); });
}

}  // namespace vantrel
