#pragma once
// The building blocks the pet-health pages share: the text pair rule, the card frames, info rows,
// markup helpers, the pet picture and the theme's colours for these pages.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_image.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pets/kitten_models.h"
#include "platform/async/guarded.h"

namespace vantrel {

class ApiClient;

// The Hungarian text when the active table is Hungarian, else the English one.
std::string petHealthText(const char* en, const char* hu);
bool petHealthHungarian();
// A failure's text as the user reads it.
std::string petHealthErrorText(std::exception_ptr error);
// "en" or "hu".
std::string petHealthLanguageCode();

// The pages' style sheet for the applied theme (light or dark).
void ensurePetHealthStyles();

std::string petHealthHex(std::uint32_t argb);
// The page's ink (0xAARRGGBB); the dark text colour of the rules becomes the ink on a dark page.
std::uint32_t petHealthInkColour();
std::uint32_t petHealthOnPage(std::uint32_t argb);
// Escaped text in a span of that colour, weight and pixel size.
std::string petHealthSpan(const std::string& text, std::uint32_t argb, const char* weight, int px);

Gtk::Label* petHealthLabel(const std::string& text, const char* cssClass, bool wrap = false);
// A white rounded card with a light border and 16 px inside.
Gtk::Box* petHealthSurfaceCard();
// A surface card with a header (icon, title, optional subtitle) and the body 10 px below.
Gtk::Box* petHealthSectionCard(const std::string& title, const char* icon, std::uint32_t iconColour,
                               Gtk::Widget* body, const std::string& subtitle = {});
// Label on the left (4 parts), value on the right (5 parts), top aligned.
Gtk::Box* petHealthInfoRow(const std::string& label, const std::string& value);
// Label in semi-bold on the left, the value small and grey at the right end.
Gtk::Box* petHealthMetricRow(const std::string& label, const std::string& value);
Gtk::Widget* petHealthDivider(int height = 16);

// The pet's picture: the pet-health picture (fetched without credentials, whatever its host),
// else the tracker's picture through the app's server, else a placeholder (a paw from 64 px up,
// else the name's first letter).
// What a pet-health page shows before (or instead of) its records: the access text while pet
// health is hidden, the failure's text, or the loader. Packed into `box`, which is shown; gives
// the text shown (empty for the loader).
enum class PetHealthPlaceholder { hidden, failed, loading };
std::string showPetHealthPlaceholder(Gtk::Box& box, PetHealthPlaceholder kind, const std::string& failure = {});

class KittenHealthAvatar : public Gtk::DrawingArea {
 public:
  KittenHealthAvatar(std::shared_ptr<ApiClient> api, const VetraneKitten& kitten, const TractivePet* pet, int size,
                     double radius);
  bool hasPicture() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  platform::Task<void> fetch(std::shared_ptr<ApiClient> api, KittenHealthImage image);
  std::string name_;
  int size_;
  double radius_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  platform::Lifetime lifetime_;
};

// "1 year old", "3 years old", "5 months old", "1 month old" / "1 éves", "5 hónapos".
std::string formatKittenAgeText(VetraneDate birth, VetraneDate today);

}  // namespace vantrel
