/*
 * Holds the chat page's wording as English and Hungarian pairs and returns one side of a pair by
 * enum value. The enum value is itself the row number, so the order of the rows must follow the
 * order of ChatScreenText exactly.
 */
#include "application/screens/chat/chat_screen_texts.h"

#include <array>
#include <utility>

namespace vantrel {

namespace {

using Pair = std::pair<std::string, std::string>;

// Built on the first call and kept for the rest of the program. Rows are found by position only:
// typing is the fifth enum value, index 4, and so picks the fifth row. Equal rows must stay apart,
// since selectionForward (11) and menuForward (17) each need their own. A new text needs its enum
// value and its row at the same place, and the size of 50 raised in both array types.
const std::array<Pair, 50>& table() {
  static const std::array<Pair, 50> t = {{
      {"No messages yet", "Még nincsenek üzenetek"},
      {"Say hello and start the conversation.", "Köszönj és indítsd el a beszélgetést."},
      {"Scroll to latest", "Ugrás a legújabbhoz"},
      {"New messages", "Új üzenetek"},
      {"typing…", "ír…"},
      {"Message", "Üzenet"},
      {"Send", "Küldés"},
      {"Search in chat", "Keresés a beszélgetésben"},
      {"No messages found", "Nincs találat"},
      {"Links in chat", "Linkek a csevegésben"},
      {"Delete", "Törlés"},
      {"Forward", "Továbbítás"},
      {"Cancel", "Mégse"},
      {"Reply", "Válasz"},
      {"Select", "Kijelölés"},
      {"Pin", "Rögzítés"},
      {"Unpin", "Rögzítés feloldása"},
      {"Forward", "Továbbítás"},
      {"Replying to", "Válasz erre:"},
      {"Couldn't find the original message", "Az eredeti üzenet nem található"},
      {"Forward failed", "Forward failed"},
      {"Group", "Csoport"},
      {"Links in chat", "Linkek a csevegésben"},
      {"Search links", "Linkek keresése"},
      {"Today", "Ma"},
      {"Yesterday", "Tegnap"},
      {"Including mine", "Sajátjaim is"},
      {"No links yet", "Még nincsenek linkek"},
      {"When someone shares a website in this chat, it will show up here.",
       "Ha valaki weboldalt oszt meg ebben a csevegésben, itt fog megjelenni."},
      {"Nothing matches these filters", "Nincs találat ezekkel a szűrőkkel"},
      {"Try a different word, host, or part of the URL.", "Próbálj másik szót, hosztot vagy URL-részletet."},
      {"Try another day, or turn on Including mine.", "Próbálj másik napot, vagy kapcsold be a Sajátjaim is szűrőt."},
      {"Couldn’t load links", "Nem sikerült betölteni a linkeket"},
      {"Check your connection and try again.", "Ellenőrizd a kapcsolatot, majd próbáld újra."},
      {"Edit", "Szerkesztés"},
      {"Retry", "Újra"},
      {"Translate", "Fordítás"},
      {"Could not delete message", "Nem sikerült törölni az üzenetet"},
      {"Could not send — tap the message to retry", "Nem sikerült elküldeni — koppints az üzenetre az újrapróbáláshoz"},
      {"Transcribing...", "Leiratozás..."},
      {"Couldn't transcribe this voice note", "Nem sikerült leiratozni a hangüzenetet"},
      {"Translating...", "Fordítás..."},
      {"Couldn't translate this message", "Nem sikerült lefordítani az üzenetet"},
      {"Transcription timed out — try again; the first attempt may still finish in the background",
       "Leiratozás időtúllépés — próbáld újra; az első kísérlet a háttérben még futhat"},
      {"Translation timed out — try again in a moment", "Fordítás időtúllépés — próbáld újra egy pillanat múlva"},
      {"Shared media", "Megosztott média"},
      {"No photos or videos in this chat yet", "Még nincs fotó vagy videó ebben a csevegésben"},
      {"You", "Te"},
      {"Sent", "Elküldve"},
      {"From", "Feladó"},
  }};
  return t;
}

}  // namespace

// Returns a reference into the static table, so no string is copied and the caller may hold on to
// it while the program runs.
const std::string& chatScreenText(ChatScreenText text, bool hungarian) {
  // The index is not range-checked; the text must be one of the declared enum values.
  const auto& p = table()[static_cast<std::size_t>(text)];
  return hungarian ? p.second : p.first;
}

}  // namespace vantrel
