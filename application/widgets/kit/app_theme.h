#pragma once
// The application's look: one GTK CSS provider generated from the colour table.
#include <glibmm/refptr.h>
#include <memory>
#include <string>

namespace Gtk {
class CssProvider;
}

namespace vantrel {

struct AppColours {
  std::string primary = "#7C6FF0", secondary = "#5CCBB4", tertiary = "#F38FB6";
  std::string surface = "#FFFFFF", surfaceLow = "#F7F5FF", surfaceContainer = "#F3F1FB";
  std::string surfaceHigh = "#EEEBF8", surfaceHighest = "#EAE7F5";
  std::string page = "#FBFAFF", ink = "#1A1430", dialogText = "#4A4458";
  std::string snackBar = "#2A2440", divider = "#EDEAF6", muted = "#6B6390", lilac = "#E9E4F5";
  std::string danger = "#E35D6A";
  // The accent as text on its own 12 % tint.
  std::string primaryInk = "#4B3FC0";
  // Sheet gradients and the soft fills of cancel buttons.
  std::string sheetTintA = "#EDE9FF", sheetTintB = "#E8F2FE", sheetPicker = "#F8F6FD";
  std::string sheetCancel = "#E4DFEF", cancelFill = "rgba(255,255,255,0.96)";
  bool dark = false;
};
AppColours lightAppColours();
AppColours darkAppColours();
// The table's named colours (@app_ink and the like) where it names them, for sheets that must
// follow whichever theme is applied; the other entries are the light table's.
AppColours namedAppColours();
std::string appThemeCss(const AppColours& c);
// The theme's rules that outrank the style sheets pages install themselves (their light
// colours under the dark table), installed a priority above them.
std::string appThemeOverridesCss(const AppColours& c);

class AppTheme {
 public:
  // One theme per argument, built on first request and kept; on Linux both look the same
  // (pages always switch instantly).
  static const AppTheme& light(bool pageAnimationsEnabled);
  static const AppTheme& dark();
  const Glib::RefPtr<Gtk::CssProvider>& provider() const { return provider_; }
  const AppColours& colours() const { return colours_; }
  // Installs the provider for the default screen (replacing a previous one).
  void apply() const;
  // The theme installed last (the light one before any).
  static const AppTheme& applied();

 private:
  explicit AppTheme(AppColours c);
  AppColours colours_;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  Glib::RefPtr<Gtk::CssProvider> overrides_;
};

}  // namespace vantrel
