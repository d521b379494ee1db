/*
 * Supplies the content and the column count of the fun facts grid. Only the first entry is
 * computed, from the date passed in; the others are literal texts that change when someone edits
 * them here.
 */
#include "application/core/settings/fun_facts.h"

namespace vantrel {

std::vector<FunFact> appFunFacts(const std::string& liveTitle, const std::string& liveCaption, const LocalDate& today) {
  // The list order is the display order the caller receives, and the last value of each row marks
  // it as live. Numbers are kept as text, so their separators and units are part of the literal.
  return {
      {"🎂", liveTitle, std::to_string(daysSinceVantrelBorn(today)), liveCaption, true},
      {"💙", "Client lines of code", "184,877", "C++ across 625 source files in application/.", false},
      {"🟢", "Server lines of code", "40,366", "JavaScript across 247 source files in server/.", false},
      {"🧩", "Reusable widgets", "173", "Little UI bricks stacked into Vantrel.", false},
      {"📱", "Screens", "87", "Each one is a doorway somewhere new.", false},
      {"🦭", "Stickers in the picker", "103", "Including seals, giraffes, and questionable life choices.", false},
      {"😀", "Custom emoji stills", "325", "PNG poses for the emoji drawer.", false},
      {"🎬", "Lottie animations", "2", "Including the typing dots you stare at.", false},
      {"🌍", "App languages", "2", "English and Hungarian - tobb nyelv hamarosan?", false},
      {"📲", "Client platforms", "5", "Android, iOS, Windows, Linux, and Ubuntu Touch.", false},
      {"📦", "Package dependencies", "82", "Packages doing the heavy lifting.", false},
      {"🏋", "Largest C++ file", "4,272 lines", "The chat screen holds the record.", false},
      {"🚀", "App version", "v2.8.2", "Straight from the repository's version file.", false},
      {"⚙", "Server version", "v3.9.6", "Read from the server's package manifest in the repository.", false},
  };
}

// The limit itself counts as wide: 900 gives three columns, 899.5 gives two.
int funFactColumns(double width) { return width >= 900 ? 3 : 2; }

}  // namespace vantrel
