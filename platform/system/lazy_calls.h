#pragma once
// A C library's functions, opened the first time one of them is called rather than linked: start-up
// then maps and relocates none of the library, nor what it pulls in.
//
//   #define FOO_CALLS(X) X(foo_open) X(foo_close)
//   namespace foo_lazy { VANTREL_LAZY_CALLS("libfoo.so.1", FOO_CALLS) }
//   foo_lazy::foo_open(...);   // same arguments as ::foo_open
//
// A call throws std::runtime_error when the library or one of the listed functions is missing.
// The table fills once, from any thread; the library stays open for the process's life.
#include <type_traits>

#include "platform/system/lazy_library.h"

namespace platform::lazy_calls {

[[noreturn]] void missing(const char* soname, const char* name);

}  // namespace platform::lazy_calls

#define VANTREL_LAZY_CALLS_MEMBER(name) decltype(&::name) name = nullptr;
#define VANTREL_LAZY_CALLS_LOOKUP(name)                                        \
  t.name = library.function<std::remove_pointer_t<decltype(&::name)>>(#name); \
  all = all && t.name;
#define VANTREL_LAZY_CALLS_FORWARD(name)                                \
  template <class... A>                                                 \
  inline auto name(A... a) {                                            \
    const auto& t = calls();                                            \
    if (!t.loaded) ::platform::lazy_calls::missing(t.soname, #name);    \
    return t.name(a...);                                                \
  }

#define VANTREL_LAZY_CALLS(SONAME, LIST)                    \
  struct Calls {                                            \
    LIST(VANTREL_LAZY_CALLS_MEMBER)                         \
    const char* soname = SONAME;                            \
    bool loaded = false;                                    \
  };                                                        \
  inline const Calls& calls() {                             \
    static const Calls table = [] {                         \
      Calls t;                                              \
      static ::platform::LazyLibrary library(t.soname);     \
      if (!library.load()) return t;                        \
      bool all = true;                                      \
      LIST(VANTREL_LAZY_CALLS_LOOKUP)                       \
      t.loaded = all;                                       \
      return t;                                             \
    }();                                                    \
    return table;                                           \
  }                                                         \
  inline bool available() { return calls().loaded; }        \
  LIST(VANTREL_LAZY_CALLS_FORWARD)
