#pragma once
// Reading JSON that comes from outside the process (server answers, socket frames, stored rows,
// the preferences file). Nesting is limited before the parser runs, so a hostile "[[[[..." never
// reaches a recursion, and strings are read leniently: an unpaired UTF-16 surrogate escape (what
// a JavaScript peer writes for half an emoji) becomes U+FFFD instead of failing the whole
// document. Raw bytes that are not UTF-8 still make the text invalid: no conforming writer
// produces them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::json {

// Deepest nesting of arrays and objects accepted.
inline constexpr int kMaxDepth = 128;

enum class ParseOutcome { ok, invalid, tooDeep };

// What a value nested past kMaxDepth does to the document. `refuse`: the document is tooDeep.
// `blank`: that value reads as null and the rest is kept, so one peer's record cannot lose a whole
// frame or page; a document of nothing but nested lists (no object around the deep value) has no
// record to keep and is still tooDeep.
enum class DeepValues { refuse, blank };

// Parses `text` into `out` (moved in, never copied). On failure `out` is left null.
ParseOutcome parseInto(std::string_view text, nlohmann::json& out, DeepValues deep = DeepValues::refuse);
// The same, keeping the objects' keys in the order of the text.
ParseOutcome parseInto(std::string_view text, nlohmann::ordered_json& out, DeepValues deep = DeepValues::refuse);

// Reads `text`, a JSON object, handing each element of its list under `key` to `each` as soon as
// that element is parsed: the whole document never exists as one value, only one element at a
// time. Other members are skipped; when `key` is there more than once, only its first list is
// read. The text is the caller's to give up: pages of it that the reading has passed are
// handed back to the system on the way (a list of tens of MB then costs about one element of
// memory beyond the records made from it), so it must not be read again, only freed.
// `noList`: the text is valid but holds no list under `key`.
enum class ListOutcome { ok, invalid, tooDeep, noList };
ListOutcome readListElements(std::string& text, std::string_view key,
                             const std::function<void(nlohmann::json&& element)>& each);
// The same for the text of a file (a large answer downloaded to disk): the file is mapped and
// read twice, the check and then the parse, each handing back the pages it passed, so it is
// resident only a page range at a time. Throws std::system_error when it cannot be opened.
ListOutcome readListElementsInFile(const std::filesystem::path& file, std::string_view key,
                                   const std::function<void(nlohmann::json&& element)>& each);

// The same, offering each element's text to `texts` first: an element whose text it already
// knows (read from an earlier answer, byte for byte) is not parsed at all, so reading a list that
// changed in one element costs a walk over the text and the parse of that element. The outcome
// is the one the plain reading gives for the same text: the elements that are parsed are checked
// as strictly, and the known ones were checked when their text was first read.
class ListElementTexts {
 public:
  virtual ~ListElementTexts() = default;
  // Whether this element's text is known; a known one is the caller's to take from there.
  virtual bool known(std::string_view text) = 0;
  // An element that was not known, parsed; `text` is what known() was just asked about.
  virtual void parsed(nlohmann::json&& element, std::string_view text) = 0;
};
ListOutcome readListElements(std::string& text, std::string_view key, ListElementTexts& texts);
ListOutcome readListElementsInFile(const std::filesystem::path& file, std::string_view key, ListElementTexts& texts);

// The parsed value, or none when the text is empty, not JSON or nested too deeply.
std::optional<nlohmann::json> tryParse(std::string_view text, DeepValues deep = DeepValues::refuse);

// The parsed value; std::runtime_error when the text is not JSON or nested too deeply. The
// message never quotes the text, which may be private.
nlohmann::json parseOrThrow(std::string_view text);

}  // namespace platform::json
