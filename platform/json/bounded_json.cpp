#include "platform/json/bounded_json.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace platform::json {
namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at text[i] (the backslash), or -1.
int escapedUnit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hexValue(text[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// The offset of the quote that ends the string whose contents begin at `from` (just past its
// opening quote), or npos when the text ends first. Strings are most of a list answer: the next
// quote is found with memchr, and it ends the string unless an odd run of backslashes precedes it.
std::size_t stringEnd(std::string_view text, std::size_t from) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + from;
  while (p < end) {
    const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    if (!quote) return std::string_view::npos;
    const char* run = quote;
    while (run > p && run[-1] == '\\') --run;
    if ((quote - run) % 2 == 0) return static_cast<std::size_t>(quote - begin);
    p = quote + 1;
  }
  return std::string_view::npos;
}

// The offset of the bracket that closes the one at `open`, or npos when the text ends first.
// Brackets are only counted (the parser judges the rest); strings and their escapes are skipped.
std::size_t matchingClose(std::string_view text, std::size_t open) {
  std::size_t nesting = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = stringEnd(text, i + 1);
      if (i == std::string_view::npos) return i;
    } else if (c == '[' || c == '{') {
      ++nesting;
    } else if ((c == ']' || c == '}') && --nesting == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// How often (in bytes) a walk tells its reader where it is.
constexpr std::size_t kReleaseMark = 1u << 16;

// Walks a text for the parser and hands the pages it has passed back to the system (they read as
// zeros afterwards, which nobody does: the parser never steps back; those of a text mapped from a
// file read from the file again).
class ReleasingReader {
 public:
  ReleasingReader(const char* begin, const char* end) : end_(end) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    page_ = page;
    released_ = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  }
  void passed(const char* at) {
    const auto pos = reinterpret_cast<std::uintptr_t>(at);
    if (pos < released_ + kStep + page_) return;
    // Never the page being read, nor past the text (the allocator's own words lie beyond it).
    const std::uintptr_t upTo = (pos - page_) & ~(page_ - 1);
    if (upTo + page_ > reinterpret_cast<std::uintptr_t>(end_)) return;
    ::madvise(reinterpret_cast<void*>(released_), upTo - released_, MADV_DONTNEED);
    released_ = upTo;
  }

 private:
  static constexpr std::uintptr_t kStep = 1u << 20;
  const char* end_;
  std::uintptr_t page_ = 4096;
  std::uintptr_t released_ = 0;
};

// One linear pass, no recursion: checks the depth and repairs strings. `fixed` stays empty while
// nothing needed repair, so a clean text is parsed in place. With `release`, the pages passed are
// handed back on the way: only for a text mapped from a file, whose pages read back from it (a
// repair copies text from behind the walk).
// `maxDepth` is less than kMaxDepth for a value that lies that much deeper in its document.
ParseOutcome scan(std::string_view text, std::string& fixed, DeepValues deep, ReleasingReader* release = nullptr,
                  int maxDepth = kMaxDepth) {
  int depth = 0;
  // Which containers are open (true: an object), and how many of them are objects.
  bool isObject[kMaxDepth + 1] = {};
  int objectsOpen = 0;
  bool inString = false;
  bool repaired = false;
  std::size_t copiedUpTo = 0;  // text before this offset is already in `fixed`
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    if (!repaired) {
      fixed.reserve(text.size() + 16);
      repaired = true;
    }
    fixed.append(text.substr(copiedUpTo, from - copiedUpTo));
    fixed.append(with);
    copiedUpTo = to;
  };
  std::size_t nextMark = kReleaseMark;
  for (std::size_t i = 0; i < text.size();) {
    if (release && i >= nextMark) {
      release->passed(text.data() + i);
      nextMark = i + kReleaseMark;
    }
    const char c = text[i];
    if (!inString) {
      if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (depth == maxDepth) {
          if (deep == DeepValues::refuse || objectsOpen == 0) return ParseOutcome::tooDeep;
          // The value that goes too deep is read as null, unread.
          const std::size_t close = matchingClose(text, i);
          if (close == std::string_view::npos) return ParseOutcome::invalid;
          replace(i, close + 1, "null");
          i = close + 1;
          continue;
        }
        ++depth;
        isObject[depth] = c == '{';
        if (isObject[depth]) ++objectsOpen;
      } else if (c == ']' || c == '}') {
        if (depth > 0 && isObject[depth]) --objectsOpen;
        if (depth > 0) --depth;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      const int unit = escapedUnit(text, i);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const int next = escapedUnit(text, i + 6);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 12;
        } else {
          replace(i, i + 6, kReplacementEscape);
          i += 6;
        }
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        replace(i, i + 6, kReplacementEscape);
        i += 6;
      } else {
        i += 2;  // any other escape; the parser judges it
      }
    } else {
      ++i;
    }
  }
  if (repaired) fixed.append(text.substr(copiedUpTo));
  return ParseOutcome::ok;
}

template <class Json>
ParseOutcome parseBounded(std::string_view text, Json& out, DeepValues deep) {
  out = nullptr;
  std::string fixed;
  if (const ParseOutcome scanned = scan(text, fixed, deep); scanned != ParseOutcome::ok) return scanned;
  const std::string_view input = fixed.empty() ? text : std::string_view(fixed);
  auto parsed = Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return ParseOutcome::invalid;
  out = std::move(parsed);
  return ParseOutcome::ok;
}

// The parser's input: a plain walk over the text that tells the reader where it is.
class ReleasingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  ReleasingIterator() = default;
  ReleasingIterator(const char* at, ReleasingReader* reader) : at_(at), reader_(reader) {}
  reference operator*() const { return *at_; }
  ReleasingIterator& operator++() {
    ++at_;
    if (reader_ && (reinterpret_cast<std::uintptr_t>(at_) & 0xFFFF) == 0) reader_->passed(at_);
    return *this;
  }
  ReleasingIterator operator++(int) {
    auto was = *this;
    ++*this;
    return was;
  }
  friend bool operator==(const ReleasingIterator& a, const ReleasingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  ReleasingReader* reader_ = nullptr;
};

// Builds one element of the list at a time and hands it on; everything else is only walked.
class ListElements {
 public:
  using json = nlohmann::json;
  ListElements(std::string_view key, const std::function<void(json&&)>& each) : key_(key), each_(each) {}
  bool found() const { return found_; }

  bool null() { return value(json(nullptr)); }
  bool boolean(bool v) { return value(json(v)); }
  bool number_integer(json::number_integer_t v) { return value(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return value(json(v)); }
  bool number_float(json::number_float_t v, const std::string&) { return value(json(v)); }
  bool string(std::string& v) { return value(json(std::move(v))); }
  bool binary(json::binary_t& v) { return value(json(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) {
    if (!building() && depth_ == 1 && topIsObject_ && topKey_ == key_ && !found_) {
      found_ = true;
      reading_ = true;
      ++depth_;
      return true;
    }
    return open(json::array());
  }
  bool key(std::string& k) {
    if (building()) {
      pendingKey_ = std::move(k);
    } else if (depth_ == 1) {
      topKey_ = std::move(k);
    }
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() {
    if (!building() && reading_ && depth_ == 2) {
      reading_ = false;
      --depth_;
      return true;
    }
    return close();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool building() const { return !stack_.empty(); }
  bool inList() const { return reading_ && depth_ == 2; }
  json* place(json&& v) {
    json& parent = *stack_.back();
    if (parent.is_object()) return &(parent[pendingKey_] = std::move(v));
    parent.push_back(std::move(v));
    return &parent.back();
  }
  bool value(json&& v) {
    if (building()) {
      place(std::move(v));
    } else if (inList()) {
      each_(std::move(v));
    }
    return true;
  }
  bool open(json&& container) {
    if (depth_ == 0) topIsObject_ = container.is_object();
    ++depth_;
    if (building()) {
      stack_.push_back(place(std::move(container)));
    } else if (reading_ && depth_ == 3) {
      element_ = std::move(container);
      stack_.push_back(&element_);
    }
    return true;
  }
  bool close() {
    --depth_;
    if (!building()) return true;
    stack_.pop_back();
    if (stack_.empty()) {
      json done = std::move(element_);
      element_ = nullptr;
      each_(std::move(done));
    }
    return true;
  }

  std::string_view key_;
  const std::function<void(json&&)>& each_;
  int depth_ = 0;
  bool topIsObject_ = false;
  std::string topKey_;
  bool found_ = false;
  bool reading_ = false;
  json element_;
  std::vector<json*> stack_;
  std::string pendingKey_;
};

// The list under `key` of a checked text, its pages handed back as the parser passes them.
ListOutcome parseListIn(const char* begin, const char* end, std::string_view key,
                        const std::function<void(nlohmann::json&& element)>& each) {
  ReleasingReader reader(begin, end);
  ListElements handler(key, each);
  const bool ok = nlohmann::json::sax_parse(ReleasingIterator(begin, &reader), ReleasingIterator(end, nullptr),
                                            &handler, nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!ok) return ListOutcome::invalid;
  return handler.found() ? ListOutcome::ok : ListOutcome::noList;
}

ListOutcome scanned(ParseOutcome outcome) {
  switch (outcome) {
    case ParseOutcome::ok:
      return ListOutcome::ok;
    case ParseOutcome::tooDeep:
      return ListOutcome::tooDeep;
    case ParseOutcome::invalid:
      break;
  }
  return ListOutcome::invalid;
}

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Walks the list under `key` of a text that is one object, element by element, with no parse of
// what `texts` knows: the members around the list and the elements it does not know are parsed
// (and so checked) one value at a time. None when the text is not shaped so plainly (not an
// object, a key with escapes, anything the walk does not expect): the caller then reads it
// whole, which judges it.
class ListWalk {
 public:
  ListWalk(const char* begin, const char* end, std::string_view key, ListElementTexts& texts, ReleasingReader* release)
      : text_(begin, static_cast<std::size_t>(end - begin)), key_(key), texts_(texts), release_(release) {}

  std::optional<ListOutcome> run() {
    skipSpace();
    if (!take('{')) return std::nullopt;
    skipSpace();
    if (take('}')) return end();
    for (;;) {
      skipSpace();
      const std::size_t keyAt = at_;
      if (!skipString()) return unplain();
      const std::string_view quotedKey = text_.substr(keyAt, at_ - keyAt);
      if (quotedKey.find('\\') != std::string_view::npos && !found_) return std::nullopt;
      if (const auto outcome = check(quotedKey); outcome != ListOutcome::ok) return outcome;
      skipSpace();
      if (!take(':')) return unplain();
      skipSpace();
      if (!found_ && quotedKey.substr(1, quotedKey.size() - 2) == key_ && peek() == '[') {
        found_ = true;
        if (const auto outcome = list(); outcome != ListOutcome::ok) return outcome;
      } else {
        const std::size_t from = at_;
        if (!skipValue()) return unplain();
        if (const auto outcome = check(text_.substr(from, at_ - from)); outcome != ListOutcome::ok) return outcome;
      }
      skipSpace();
      if (take(',')) continue;
      if (take('}')) return end();
      return unplain();
    }
  }

 private:
  // What the walk did not expect: before any element was handed on, the whole reading judges the
  // text; after, the text is not JSON (the walk expects nothing that JSON allows there).
  std::optional<ListOutcome> unplain() const {
    if (found_) return ListOutcome::invalid;
    return std::nullopt;
  }
  std::optional<ListOutcome> end() {
    skipSpace();
    if (at_ != text_.size()) return unplain();
    return found_ ? ListOutcome::ok : ListOutcome::noList;
  }
  // The list's elements, from its '['.
  ListOutcome list() {
    ++at_;
    skipSpace();
    if (take(']')) return ListOutcome::ok;
    for (;;) {
      skipSpace();
      const std::size_t from = at_;
      if (!skipValue()) return ListOutcome::invalid;
      const std::string_view element = text_.substr(from, at_ - from);
      if (!texts_.known(element)) {
        // Two levels down: in the list, in the document.
        std::string fixed;
        if (const auto outcome = scanned(scan(element, fixed, DeepValues::refuse, nullptr, kMaxDepth - 2));
            outcome != ListOutcome::ok)
          return outcome;
        const std::string_view input = fixed.empty() ? element : std::string_view(fixed);
        auto value = nlohmann::json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return ListOutcome::invalid;
        texts_.parsed(std::move(value), element);
      }
      if (release_) release_->passed(text_.data() + at_);
      skipSpace();
      if (take(',')) continue;
      if (take(']')) return ListOutcome::ok;
      return ListOutcome::invalid;
    }
  }
  // A value around the list, checked as the whole reading would and never built: a hostile
  // member of many MB costs no more memory than the walk over it.
  static ListOutcome check(std::string_view value) {
    std::string fixed;
    // One level down, in the document.
    if (const auto outcome = scanned(scan(value, fixed, DeepValues::refuse, nullptr, kMaxDepth - 1));
        outcome != ListOutcome::ok)
      return outcome;
    const std::string_view input = fixed.empty() ? value : std::string_view(fixed);
    return nlohmann::json::accept(input.begin(), input.end()) ? ListOutcome::ok : ListOutcome::invalid;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }
  // Past one string, from its opening quote.
  bool skipString() {
    if (!take('"')) return false;
    const std::size_t end = stringEnd(text_, at_);
    if (end == std::string_view::npos) {
      at_ = text_.size();
      return false;
    }
    at_ = end + 1;
    return true;
  }
  // Past one value: a string, a container up to its closing bracket, or a bare word or number up
  // to what ends it. Only its extent is found here; its parse judges the rest.
  bool skipValue() {
    const char c = peek();
    if (c == '"') return skipString();
    if (c == '{' || c == '[') {
      const std::size_t close = matchingClose(text_, at_);
      if (close == std::string_view::npos) return false;
      at_ = close + 1;
      return true;
    }
    const std::size_t from = at_;
    while (at_ < text_.size()) {
      const char d = text_[at_];
      if (d == ',' || d == ']' || d == '}' || isSpace(d)) break;
      ++at_;
    }
    return at_ > from;
  }

  std::string_view text_;
  std::string_view key_;
  ListElementTexts& texts_;
  ReleasingReader* release_;
  std::size_t at_ = 0;
  bool found_ = false;
};

// The plain reading, each element handed to `texts` as parsed.
std::function<void(nlohmann::json&&)> parsedInto(ListElementTexts& texts) {
  return [&texts](nlohmann::json&& element) { texts.parsed(std::move(element), {}); };
}

}  // namespace

ListOutcome readListElements(std::string& text, std::string_view key, ListElementTexts& texts) {
  {
    ListWalk walk(text.data(), text.data() + text.size(), key, texts, nullptr);
    if (const auto outcome = walk.run()) return *outcome;
  }
  return readListElements(text, key, parsedInto(texts));
}

ListOutcome readListElementsInFile(const std::filesystem::path& file, std::string_view key, ListElementTexts& texts) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "The list answer could not be opened");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "The list answer is not a file");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (mapped != MAP_FAILED) {
    struct Unmap {
      void* at;
      std::size_t size;
      ~Unmap() { ::munmap(at, size); }
    } unmap{mapped, size};
    const char* begin = static_cast<const char*>(mapped);
    // The walk hands back the pages it passed, which read back from the file if the whole
    // reading below needs them after all.
    ReleasingReader release(begin, begin + size);
    ListWalk walk(begin, begin + size, key, texts, &release);
    if (const auto outcome = walk.run()) return *outcome;
  }
  return readListElementsInFile(file, key, parsedInto(texts));
}

ListOutcome readListElements(std::string& text, std::string_view key,
                             const std::function<void(nlohmann::json&& element)>& each) {
  std::string fixed;
  if (const auto outcome = scanned(scan(text, fixed, DeepValues::refuse)); outcome != ListOutcome::ok) return outcome;
  // A repaired copy is read instead; the original is not needed any more.
  if (!fixed.empty()) std::string().swap(text);
  std::string& input = fixed.empty() ? text : fixed;
  return parseListIn(input.data(), input.data() + input.size(), key, each);
}

ListOutcome readListElementsInFile(const std::filesystem::path& file, std::string_view key,
                                   const std::function<void(nlohmann::json&& element)>& each) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "The list answer could not be opened");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "The list answer is not a file");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  if (mapped == MAP_FAILED) {
    // Empty (or not mappable): read as it is.
    std::string text;
    text.resize(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, text.data() + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return readListElements(text, key, each);
  }
  ::close(fd);
  struct Unmap {
    void* at;
    std::size_t size;
    ~Unmap() {
      if (at) ::munmap(at, size);
    }
  } unmap{mapped, size};
  const char* begin = static_cast<const char*>(mapped);
  const std::string_view text(begin, size);
  std::string fixed;
  // Both walks hand back the pages they passed: they read back from the file, so the answer is
  // resident only a page range at a time.
  ReleasingReader walk(begin, begin + size);
  if (const auto outcome = scanned(scan(text, fixed, DeepValues::refuse, &walk)); outcome != ListOutcome::ok)
    return outcome;
  if (fixed.empty()) return parseListIn(begin, begin + size, key, each);
  ::munmap(unmap.at, unmap.size);
  unmap.at = nullptr;
  return parseListIn(fixed.data(), fixed.data() + fixed.size(), key, each);
}

ParseOutcome parseInto(std::string_view text, nlohmann::json& out, DeepValues deep) {
  return parseBounded(text, out, deep);
}
ParseOutcome parseInto(std::string_view text, nlohmann::ordered_json& out, DeepValues deep) {
  return parseBounded(text, out, deep);
}

std::optional<nlohmann::json> tryParse(std::string_view text, DeepValues deep) {
  if (text.empty()) return std::nullopt;
  nlohmann::json out;
  if (parseInto(text, out, deep) != ParseOutcome::ok) return std::nullopt;
  return out;
}

nlohmann::json parseOrThrow(std::string_view text) {
  nlohmann::json out;
  switch (parseInto(text, out)) {
    case ParseOutcome::ok:
      return out;
    case ParseOutcome::tooDeep:
      throw std::runtime_error("JSON nested too deeply");
    case ParseOutcome::invalid:
      break;
  }
  throw std::runtime_error("not valid JSON");
}

}  // namespace platform::json
