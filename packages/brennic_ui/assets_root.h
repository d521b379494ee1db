#pragma once
// Where the package's pictures are: <assets root>/packages/brennic_ui/<asset>.
#include <string>

namespace brennic_ui {

// The application's assets folder (the engine's assets path).
void setAssetsRoot(std::string root);
const std::string& assetsRoot();
std::string packageAssetPath(const std::string& asset);
// Whether the platform asks to reduce motion (GTK's enable-animations off).
bool reduceMotion();

}  // namespace brennic_ui
