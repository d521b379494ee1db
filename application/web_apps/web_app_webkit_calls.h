/*
 * Lets the code call WebKit by its usual names without linking to it. One list of function names
 * is expanded twice, first into a struct of function pointers and then into the lookups that fill
 * it; the defines at the end turn each name into its table entry. The first use of calls() loads
 * the library, and the result stays for the life of the process. Check loaded before using any
 * entry, because an entry that was not found is null. A new WebKit function needs both a line in
 * the list and a define.
 */
#pragma once
// WebKit is loaded the first time a web app opens, not with the application: linked, it and the
// sixty-odd libraries it pulls in (JavaScriptCore, the media and speech stacks) cost every start
// about 40 ms of loading and relocation before the first screen. Include after
// <webkit2/webkit2.h>, in the one file that calls WebKit: every call below, and the type casts
// and error domains of WebKit's macros, then go through the table filled from the library.
#include <dlfcn.h>
#include <glib.h>

// The get_type and quark entries are seldom written out by callers: casts such as
// WEBKIT_WEB_VIEW() and domains such as WEBKIT_POLICY_ERROR expand to them. A name with a define
// but no line here fails to compile; one with a line but no define still calls the library
// directly and needs linking.
#define VANTREL_WEBKIT_CALLS(X)                               \
  X(webkit_navigation_action_get_request)                    \
  X(webkit_navigation_policy_decision_get_navigation_action) \
  X(webkit_navigation_policy_decision_get_type)              \
  X(webkit_network_error_quark)                              \
  X(webkit_policy_decision_ignore)                           \
  X(webkit_policy_error_quark)                               \
  X(webkit_settings_set_enable_developer_extras)             \
  X(webkit_settings_set_javascript_can_open_windows_automatically) \
  X(webkit_uri_request_get_uri)                              \
  X(webkit_user_content_filter_store_get_type)               \
  X(webkit_user_content_filter_store_new)                    \
  X(webkit_user_content_filter_store_save)                   \
  X(webkit_user_content_filter_store_save_finish)            \
  X(webkit_user_content_filter_unref)                        \
  X(webkit_user_content_manager_add_filter)                  \
  X(webkit_user_content_manager_add_style_sheet)             \
  X(webkit_user_content_manager_new)                         \
  X(webkit_user_content_manager_remove_all_filters)          \
  X(webkit_user_content_manager_remove_all_style_sheets)     \
  X(webkit_user_style_sheet_new)                             \
  X(webkit_user_style_sheet_unref)                           \
  X(webkit_web_context_new_ephemeral)                        \
  X(webkit_web_context_new_with_website_data_manager)        \
  X(webkit_web_view_can_go_back)                             \
  X(webkit_web_view_get_settings)                            \
  X(webkit_web_view_get_snapshot)                            \
  X(webkit_web_view_get_snapshot_finish)                     \
  X(webkit_web_view_get_title)                               \
  X(webkit_web_view_get_type)                                \
  X(webkit_web_view_get_uri)                                 \
  X(webkit_web_view_go_back)                                 \
  X(webkit_web_view_load_request)                            \
  X(webkit_web_view_load_uri)                                \
  X(webkit_website_data_manager_new)

namespace vantrel::web_app_webkit {

// Each member bears the name of its WebKit function and stays null until the lookup finds it.
struct Calls {
// The type comes from WebKit's own declaration, so a pointer cannot drift from its signature, and
// decltype does not evaluate its operand, so no link to the library arises. The leading :: is
// needed because the member has the same name as the function.
#define VANTREL_WEBKIT_MEMBER(name) decltype(&::name) name = nullptr;
  VANTREL_WEBKIT_CALLS(VANTREL_WEBKIT_MEMBER)
#undef VANTREL_WEBKIT_MEMBER
  bool loaded = false;
};

// Loaded once, on the main thread; `loaded` is false (and a warning logged) when the library or
// one of its functions is missing.
inline const Calls& calls() {
  // A static local is initialised once, so a failed load is remembered too: later calls get the
  // same table and do not try again.
  static const Calls table = [] {
    Calls t;
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached through
    // this handle. It is never closed, since the table's pointers lead into the library.
    void* lib = dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
      g_warning("web apps: WebKit does not load: %s", dlerror());
      // Here every pointer is still null and loaded is false.
      return t;
    }
    // One missing function does not end the lookup, so the log names each one that is absent, and
    // loaded becomes true only if none is.
    bool all = true;
#define VANTREL_WEBKIT_LOOKUP(name)                                        \
  t.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));         \
  if (!t.name) {                                                           \
    g_warning("web apps: WebKit has no %s", #name);                        \
    all = false;                                                           \
  }
    // This expansion, like the one in Calls, has to stand above the defines below. After them,
    // ::name would no longer mean WebKit's declaration but the table entry.
    VANTREL_WEBKIT_CALLS(VANTREL_WEBKIT_LOOKUP)
#undef VANTREL_WEBKIT_LOOKUP
    t.loaded = all;
    return t;
  }();
  return table;
}

}  // namespace vantrel::web_app_webkit

// From here on each WebKit name is its entry in the table (macros are not expanded again inside
// their own expansion, so the member keeps its name).
#define VANTREL_WEBKIT_REDIRECT(name) ::vantrel::web_app_webkit::calls().name
// Written out one by one because a macro cannot define another macro. They take no parameters, so
// only the name is replaced: webkit_web_view_go_back(v) becomes
// ::vantrel::web_app_webkit::calls().webkit_web_view_go_back(v).
#define webkit_navigation_action_get_request VANTREL_WEBKIT_REDIRECT(webkit_navigation_action_get_request)
#define webkit_navigation_policy_decision_get_navigation_action \
  VANTREL_WEBKIT_REDIRECT(webkit_navigation_policy_decision_get_navigation_action)
#define webkit_navigation_policy_decision_get_type VANTREL_WEBKIT_REDIRECT(webkit_navigation_policy_decision_get_type)
// Reached through WEBKIT_NETWORK_ERROR, which onLoadFailed() compares errors with.
#define webkit_network_error_quark VANTREL_WEBKIT_REDIRECT(webkit_network_error_quark)
#define webkit_policy_decision_ignore VANTREL_WEBKIT_REDIRECT(webkit_policy_decision_ignore)
#define webkit_policy_error_quark VANTREL_WEBKIT_REDIRECT(webkit_policy_error_quark)
#define webkit_settings_set_enable_developer_extras VANTREL_WEBKIT_REDIRECT(webkit_settings_set_enable_developer_extras)
#define webkit_settings_set_javascript_can_open_windows_automatically \
  VANTREL_WEBKIT_REDIRECT(webkit_settings_set_javascript_can_open_windows_automatically)
#define webkit_uri_request_get_uri VANTREL_WEBKIT_REDIRECT(webkit_uri_request_get_uri)
// Reached through the WEBKIT_USER_CONTENT_FILTER_STORE() cast in onFilterSaved().
#define webkit_user_content_filter_store_get_type VANTREL_WEBKIT_REDIRECT(webkit_user_content_filter_store_get_type)
#define webkit_user_content_filter_store_new VANTREL_WEBKIT_REDIRECT(webkit_user_content_filter_store_new)
#define webkit_user_content_filter_store_save VANTREL_WEBKIT_REDIRECT(webkit_user_content_filter_store_save)
#define webkit_user_content_filter_store_save_finish \
  VANTREL_WEBKIT_REDIRECT(webkit_user_content_filter_store_save_finish)
#define webkit_user_content_filter_unref VANTREL_WEBKIT_REDIRECT(webkit_user_content_filter_unref)
#define webkit_user_content_manager_add_filter VANTREL_WEBKIT_REDIRECT(webkit_user_content_manager_add_filter)
#define webkit_user_content_manager_add_style_sheet VANTREL_WEBKIT_REDIRECT(webkit_user_content_manager_add_style_sheet)
#define webkit_user_content_manager_new VANTREL_WEBKIT_REDIRECT(webkit_user_content_manager_new)
#define webkit_user_content_manager_remove_all_filters \
  VANTREL_WEBKIT_REDIRECT(webkit_user_content_manager_remove_all_filters)
#define webkit_user_content_manager_remove_all_style_sheets \
  VANTREL_WEBKIT_REDIRECT(webkit_user_content_manager_remove_all_style_sheets)
#define webkit_user_style_sheet_new VANTREL_WEBKIT_REDIRECT(webkit_user_style_sheet_new)
#define webkit_user_style_sheet_unref VANTREL_WEBKIT_REDIRECT(webkit_user_style_sheet_unref)
#define webkit_web_context_new_ephemeral VANTREL_WEBKIT_REDIRECT(webkit_web_context_new_ephemeral)
#define webkit_web_context_new_with_website_data_manager \
  VANTREL_WEBKIT_REDIRECT(webkit_web_context_new_with_website_data_manager)
#define webkit_web_view_can_go_back VANTREL_WEBKIT_REDIRECT(webkit_web_view_can_go_back)
#define webkit_web_view_get_settings VANTREL_WEBKIT_REDIRECT(webkit_web_view_get_settings)
#define webkit_web_view_get_snapshot VANTREL_WEBKIT_REDIRECT(webkit_web_view_get_snapshot)
#define webkit_web_view_get_snapshot_finish VANTREL_WEBKIT_REDIRECT(webkit_web_view_get_snapshot_finish)
#define webkit_web_view_get_title VANTREL_WEBKIT_REDIRECT(webkit_web_view_get_title)
// Serves both WEBKIT_TYPE_WEB_VIEW, with which the view is created, and the WEBKIT_WEB_VIEW()
// cast.
#define webkit_web_view_get_type VANTREL_WEBKIT_REDIRECT(webkit_web_view_get_type)
#define webkit_web_view_get_uri VANTREL_WEBKIT_REDIRECT(webkit_web_view_get_uri)
#define webkit_web_view_go_back VANTREL_WEBKIT_REDIRECT(webkit_web_view_go_back)
#define webkit_web_view_load_request VANTREL_WEBKIT_REDIRECT(webkit_web_view_load_request)
#define webkit_web_view_load_uri VANTREL_WEBKIT_REDIRECT(webkit_web_view_load_uri)
// The function is variadic; its pointer type keeps the "...", and a define without parameters
// leaves the property list and its closing null untouched.
#define webkit_website_data_manager_new VANTREL_WEBKIT_REDIRECT(webkit_website_data_manager_new)
