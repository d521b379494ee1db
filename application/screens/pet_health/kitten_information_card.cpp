/*
 * Draws a cat's summary card by one route: a change to the record, the session, the tracked pets
 * or a reveal flag ends in rebuild(), which drops the old widgets and makes new ones from current
 * state. The two identification numbers are held apart from the record because they can come from
 * it or from a separate request. The loading_ and loaded_ flags gate that request and also decide,
 * through row(), what the two rows show. Code that changes any of this state must therefore call
 * rebuild() afterwards, or the card stays stale.
 */
#include "application/screens/pet_health/kitten_information_card.h"

#include <glibmm/markup.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <glib.h>
#include <gtkmm/spinner.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/container_children.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// the bytes of accented UTF-8 text can be where char is signed.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Missing, empty and unparseable text all come back as nullopt, so profileRows() drops the row
// instead of showing raw text.
std::optional<std::string> formatIfDate(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const auto d = vetraneParseIsoDate(*text);
  if (!d) return std::nullopt;
  return vetraneFormatDate(*d);
}

// Looser than hasValue(): a string of blanks passes here, so a profile row can appear with a blank
// value.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

// Used for the identification numbers, where a string of blanks must count as no number at all.
bool hasValue(const std::optional<std::string>& s) {
  return s && s->find_first_not_of(" \t\r\n") != std::string::npos;
}

// The length is last minus first plus one: " AB12 " has its first kept character at 1 and its last
// at 4, giving 4 characters. Text that is all blanks must be caught first, since substr() throws
// when its start is npos.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

// Matches the known codes in any letter case. The neutered codes need their own text because the
// fallback has no brackets: it would turn MALE_NEUTERED into "Male Neutered". Any other code has
// its underscores made spaces and each word capitalised, so "SPAYED_FEMALE" becomes "Spayed
// Female".
std::string formatKittenSex(const std::string& sex) {
  const auto u = upper(sex);
  if (u == "MALE_NEUTERED") return "Male (Neutered)";
  if (u == "FEMALE_NEUTERED") return "Female (Neutered)";
  if (u == "MALE") return "Male";
  if (u == "FEMALE") return "Female";
  std::string s = sex;
  for (auto& c : s) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string out;
  std::vector<std::string> words;
  std::size_t start = 0;
  // Using <= lets the loop run once more after a trailing space, where the empty word is skipped
  // and the missing next space ends it. Empty words from doubled underscores are skipped too, so
  // the joined text has single spaces.
  while (start <= s.size()) {
    const auto sp = s.find(' ', start);
    std::string w = s.substr(start, sp == std::string::npos ? std::string::npos : sp - start);
    if (!w.empty()) {
      w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
      words.push_back(w);
    }
    if (sp == std::string::npos) break;
    start = sp + 1;
  }
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + words[i];
  return out;
}

// A record that carries either number counts as loaded, so no request is made and the row of the
// other number shows a dash. The content box must exist before the listeners and the first
// rebuild(), which fill it.
KittenInformationCard::KittenInformationCard(VetraneKitten kitten, std::uint32_t accent)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), kitten_(std::move(kitten)), accent_(accent) {
  set_name("KittenInformationCard");
  microchip_ = kitten_.microchipNumber;
  passport_ = kitten_.passportNumber;
  loaded_ = microchip_.has_value() || passport_.has_value();
  content_ = petHealthSurfaceCard();
  pack_start(*content_, Gtk::PACK_SHRINK);
  scope_.listen(sessionProvider, [this](const auto*, const auto&) { rebuild(); });
  scope_.listen(kittenTrackingProvider, [this](const auto*, const auto&) { rebuild(); });
  rebuild();
  // After the first frame, once.
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    // The card can be destroyed before the idle call runs, so the lifetime token is tested before
    // any member is touched. The role is read at that moment; someone who becomes an admin later
    // starts the fetch by pressing Show.
    if (!life.expired() && canViewSensitive()) ensureSensitiveLoaded().detach();
  });
}

// Without a signed-in user the answer is no, and the role must match exactly. A role change shows
// up because the session listener rebuilds the card.
bool KittenInformationCard::canViewSensitive() const {
  const auto& me = appProviderContainer().read(sessionProvider).me;
  return me && me->role == "admin";
}

// Each new number is compared with the old record, not with the number on show. If both records
// lack a microchip number, one that was fetched stays; if the record's number changes or
// disappears, the shown one follows. The record is replaced last because the comparisons need the
// old one.
void KittenInformationCard::setKitten(VetraneKitten kitten) {
  if (kitten.microchipNumber != kitten_.microchipNumber) {
    microchip_ = kitten.microchipNumber;
    if (microchip_) loaded_ = true;
  }
  if (kitten.passportNumber != kitten_.passportNumber) {
    passport_ = kitten.passportNumber;
    if (passport_) loaded_ = true;
  }
  kitten_ = std::move(kitten);
  rebuild();
}

// Returns the value text and the pill text. A known number shows as dots until revealed. A missing
// one shows dots with a Show pill before loading, and a dash without a pill once loaded_ is set,
// as there is nothing left to reveal. While loading, the pill text is empty in every case.
std::pair<std::string, std::string> KittenInformationCard::row(const std::optional<std::string>& v,
                                                               bool revealed) const {
  const bool has = hasValue(v);
  std::string shown = has ? (revealed ? trimmed(*v) : ".....") : (loaded_ && !loading_ ? "—" : ".....");
  const bool toggle = has || !loaded_;
  std::string pill = toggle && !loading_ ? (revealed ? petHealthText("Hide", "Elrejt") : petHealthText("Show", "Mutat"))
                                         : "";
  return {shown, pill};
}

// Does nothing for a non-admin, during a running request or after a finished one, so callers may
// await it freely. Setting loading_ before the first suspension keeps a second call from starting
// another request, and the rebuild puts up the spinners.
platform::Task<void> KittenInformationCard::ensureSensitiveLoaded() {
  if (!canViewSensitive() || loading_ || loaded_) co_return;
  loading_ = true;
  rebuild();
  try {
    VetraneService service(appProviderContainer().read(apiProvider));
    auto call = service.getKittenSensitiveFields(kitten_.id);
    auto fields = co_await platform::guarded(lifetime_, std::move(call));
    // A number absent from the answer leaves the held one alone instead of clearing it.
    if (fields.microchipNumber) microchip_ = fields.microchipNumber;
    if (fields.passportNumber) passport_ = fields.passportNumber;
  } catch (const platform::OwnerGone&) {
    // Rethrown so that the lines after the handlers, which write members and rebuild, do not run
    // once the owner is gone.
    throw;
  } catch (const std::exception&) {
    // Quiet: the rows show what the record carried, and the card never asks again.
  }
  // Reached after success and after an ordinary failure, so loaded_ means the request has ended,
  // not that numbers were found. Both flags must be set before rebuild(), because row() reads
  // them.
  loading_ = false;
  loaded_ = true;
  rebuild();
}

// Only revealing waits for the numbers; hiding is immediate. The flag flips after the wait, so the
// row goes from spinner straight to the revealed text, or to a dash if no number came.
platform::Task<void> KittenInformationCard::toggleMicrochip() {
  if (!microchipRevealed_) co_await platform::guarded(lifetime_, ensureSensitiveLoaded());
  microchipRevealed_ = !microchipRevealed_;
  rebuild();
}

// One request brings both numbers, so if the microchip row has already loaded them this reveals
// without another call.
platform::Task<void> KittenInformationCard::togglePassport() {
  if (!passportRevealed_) co_await platform::guarded(lifetime_, ensureSensitiveLoaded());
  passportRevealed_ = !passportRevealed_;
  rebuild();
}

// The name row is always there; the others appear only when the record has something to show. A
// birth date that cannot be parsed removes both the age and the date row. The age is counted to
// today's local date, so it is as fresh as the last rebuild.
std::vector<std::pair<std::string, std::string>> KittenInformationCard::profileRows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  const auto& k = kitten_;
  rows.emplace_back(petHealthText("Name", "Név"), k.name);
  if (present(k.breed)) rows.emplace_back(petHealthText("Breed", "Fajta"), *k.breed);
  if (present(k.sex)) rows.emplace_back(petHealthText("Sex", "Ivar"), formatKittenSex(*k.sex));
  if (k.birthDate && !k.birthDate->empty())
    if (const auto birth = vetraneParseIsoDate(*k.birthDate)) {
      rows.emplace_back(petHealthText("Age", "Kor"),
                        formatKittenAgeText(*birth, vetraneLocalDate(platform::clock().wallNow())));
      rows.emplace_back(petHealthText("Date of Birth", "Születési dátum"), vetraneFormatDate(*birth));
    }
  if (auto d = formatIfDate(k.adoptionDate)) rows.emplace_back(petHealthText("Adoption Date", "Örökbefogadás dátuma"), *d);
  if (present(k.origin)) rows.emplace_back(petHealthText("Origin", "Eredet"), *k.origin);
  if (present(k.microchipLocation))
    rows.emplace_back(petHealthText("Loc. of Transponder", "Transzponder helye"), *k.microchipLocation);
  if (auto d = formatIfDate(k.microchipImplantDate))
    rows.emplace_back(petHealthText("Date of placing Transponder", "Transzponder beültetés dátuma"), *d);
  return rows;
}

void KittenInformationCard::rebuild() {
  discardChildren(*content_);
  // The pill pointers refer to buttons of the discarded contents, so they are cleared here and
  // stay null unless a new pill is made. Callers should not keep one across a rebuild.
  microchipPill_ = passportPill_ = nullptr;
  auto* header = Gtk::make_managed<Gtk::Label>();
  header->set_xalign(0);
  header->set_markup(petHealthSpan("✚ ", accent_, "bold", 14) +
                     "<b>" + Glib::Markup::escape_text(petHealthText("Kitten's Information", "Macska adatai")) + "</b>");
  header->get_style_context()->add_class("pet-health-title");
  content_->pack_start(*header, Gtk::PACK_SHRINK);
  const auto& pets = scope_.read(kittenTrackingProvider).pets;
  auto* avatar =
      Gtk::make_managed<KittenHealthAvatar>(scope_.read(apiProvider), kitten_, kittenPetForName(pets, kitten_.name), 128, 16);
  avatar->set_margin_top(12);
  avatar->set_margin_bottom(8);
  content_->pack_start(*avatar, Gtk::PACK_SHRINK);
  if (const auto diff = vetraneWeightDiffSincePrevious(kitten_.weightRecords)) {
    // A gain of 1 or more is green, a loss red and no change grey: +40 is green, -40 red, 0 grey.
    // The last-weight panel uses the same limits.
    const std::uint32_t c = *diff >= 1 ? 0xFF059669 : *diff < 0 ? 0xFFDC2626 : 0xFF9CA3AF;
    auto* d = Gtk::make_managed<Gtk::Label>();
    d->set_markup(petHealthSpan(formatVetraneWeightDiffGrams(*diff), c, "bold", 22));
    content_->pack_start(*d, Gtk::PACK_SHRINK);
    auto* since = petHealthLabel(petHealthText("since previous", "az előzőhöz képest"), "pet-health-tiny");
    since->set_xalign(0.5);
    since->set_margin_bottom(8);
    content_->pack_start(*since, Gtk::PACK_SHRINK);
  }
  const auto rows = profileRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) content_->pack_start(*petHealthDivider(8), Gtk::PACK_SHRINK);
    content_->pack_start(*petHealthInfoRow(rows[i].first, rows[i].second), Gtk::PACK_SHRINK);
  }
  if (canViewSensitive()) {
    // The pill is passed by reference so that the new button lands in the matching member.
    auto sensitiveRow = [&](const std::string& label, const std::pair<std::string, std::string>& shown,
                            Gtk::Button*& pill, bool microchip) {
      auto* r = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      r->set_name(microchip ? "TransponderRow" : "PassportRow");
      auto* l = petHealthLabel(label, "pet-health-small");
      r->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
      if (loading_) {
        auto* spin = Gtk::make_managed<Gtk::Spinner>();
        spin->start();
        r->pack_end(*spin, Gtk::PACK_SHRINK);
      } else if (!shown.second.empty()) {
        pill = Gtk::make_managed<Gtk::Button>(shown.second);
        pill->get_style_context()->add_class("pet-health-pill");
        // The flag is captured by value because the click comes long after this helper's
        // parameters are gone.
        pill->signal_clicked().connect([this, microchip] {
          (microchip ? toggleMicrochip() : togglePassport()).detach();
        });
        r->pack_end(*pill, Gtk::PACK_SHRINK);
      }
      auto* v = petHealthLabel(shown.first, "pet-health-value");
      v->set_xalign(1);
      // Boxes fill from the outer edge inwards with pack_end, so the value, packed second, sits to
      // the left of the pill or spinner.
      r->pack_end(*v, Gtk::PACK_SHRINK);
      return r;
    };
    if (!rows.empty()) content_->pack_start(*petHealthDivider(8), Gtk::PACK_SHRINK);
    content_->pack_start(*sensitiveRow(petHealthText("Transponder #", "Transzponder #"), microchipRow(), microchipPill_,
                                       true),
                         Gtk::PACK_SHRINK);
    content_->pack_start(*petHealthDivider(8), Gtk::PACK_SHRINK);
    content_->pack_start(*sensitiveRow(petHealthText("Passport #", "Útlevél #"), passportRow(), passportPill_, false),
                         Gtk::PACK_SHRINK);
  }
  if (!kitten_.weightRecords.empty()) {
    content_->pack_start(*petHealthDivider(12), Gtk::PACK_SHRINK);
    const auto sorted = vetraneWeightsByDate(kitten_.weightRecords);
    const auto& last = sorted.back();
    // With a single weighing there is no previous one, and the change column is left out. Both
    // last and prev point into sorted, which must outlive them.
    const VetraneWeightRecord* prev = sorted.size() >= 2 ? &sorted[sorted.size() - 2] : nullptr;
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    panel->set_name("LastWeightPanel");
    panel->get_style_context()->add_class("pet-health-summary");
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    left->pack_start(*petHealthLabel(petHealthText("Last weight", "Utolsó súly"), "pet-health-small"), Gtk::PACK_SHRINK);
    auto* grams = Gtk::make_managed<Gtk::Label>();
    grams->set_xalign(0);
    grams->get_style_context()->add_class("pet-health-value");
    // Pango sizes are in 1024ths of a point, and three quarters turns pixels into points at 96
    // dpi: 22 * 1024 * 3 / 4 = 16896, or 16.5 points. Multiplying first matters, since 3 / 4 alone
    // is 0 in whole numbers.
    grams->set_markup("<span size=\"" + std::to_string(22 * PANGO_SCALE * 3 / 4) + "\" weight=\"bold\">" +
                      std::to_string(last.weightGrams) + " g</span> " +
                      petHealthSpan("(" + vetraneFixed(last.weightGrams / 1000.0, 2) + " kg)", 0xFF9CA3AF, "normal", 12));
    left->pack_start(*grams, Gtk::PACK_SHRINK);
    const auto lastDate = vetraneParseIsoDate(last.date);
    const auto prevDate = prev ? vetraneParseIsoDate(prev->date) : std::nullopt;
    // The panel keeps its weight when the date cannot be parsed and just loses this line; an
    // unreadable previous date drops only the second half.
    if (lastDate) {
      std::string line = vetraneFormatDate(*lastDate);
      if (prevDate)
        line = petHealthHungarian() ? "Rögzítve: " + line + " · előző: " + vetraneFormatDate(*prevDate)
                                    : "Recorded " + line + " · previous " + vetraneFormatDate(*prevDate);
      left->pack_start(*petHealthLabel(line, "pet-health-tiny", true), Gtk::PACK_SHRINK);
    }
    panel->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
    if (prev) {
      const int change = last.weightGrams - prev->weightGrams;
      const std::uint32_t c = change >= 1 ? 0xFF059669 : change < 0 ? 0xFFDC2626 : 0xFF9CA3AF;
      const char* arrow = change >= 1 ? "▲" : change < 0 ? "▼" : "–";
      auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* ch = Gtk::make_managed<Gtk::Label>();
      ch->set_markup(petHealthSpan(std::string(arrow) + " " + formatVetraneWeightDiffGrams(change), c, "bold", 15));
      ch->set_xalign(1);
      right->pack_start(*ch, Gtk::PACK_SHRINK);
      // Guards the division against a previous weight of zero. From 4000 g to 4200 g the change is
      // 200 and the percentage 200 * 100.0 / 4000 = 5, shown as "+5.0%".
      if (prev->weightGrams > 0) {
        const double pct = change * 100.0 / prev->weightGrams;
        auto* p = Gtk::make_managed<Gtk::Label>();
        p->set_markup(petHealthSpan((pct > 0 ? "+" : "") + vetraneFixed(pct, 1) + "%", c, "600", 12));
        p->set_xalign(1);
        right->pack_start(*p, Gtk::PACK_SHRINK);
      }
      right->set_valign(Gtk::ALIGN_CENTER);
      panel->pack_end(*right, Gtk::PACK_SHRINK);
    }
    content_->pack_start(*panel, Gtk::PACK_SHRINK);
  }
  // GTK 3 widgets start hidden, so everything made in this pass has to be shown again each time.
  content_->show_all();
}

}  // namespace vantrel
