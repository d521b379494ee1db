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

#include <functional>
#include <gdkmm/pixbuf.h>
#include <memory>

namespace brennic_ui {

// Decodes a picture at px x px on a worker, then calls done on the main loop while `alive`
// still holds (an empty pixbuf when it cannot be read). Keeps decoding off the first frame.
void loadPixbufInBackground(std::string path, int px, std::weak_ptr<void> alive,
                            std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done);

}  // namespace brennic_ui
