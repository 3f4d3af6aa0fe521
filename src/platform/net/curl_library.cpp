/*
 * Loads libcurl at run time on the first call to Curl and hands out a table of its functions, or
 * null with a reason when that fails.
 */
#include "platform/net/curl_library.h"

#include "platform/scene/log.h"
#include "platform/scene/shared_library.h"

namespace {

// Succeeds only if every name binds; the first failure ends the chain and leaves its reason in
// `error`.
bool Load(CurlLibrary& c, std::string& error) {
    SharedLibrary lib;
    // The soname the build links against (libcurl4-openssl-dev).
    return lib.Open("libcurl.so.4", error) && lib.Bind("curl_global_init", c.global_init, error) &&
           lib.Bind("curl_global_cleanup", c.global_cleanup, error) &&
           lib.Bind("curl_easy_init", c.easy_init, error) &&
           lib.Bind("curl_easy_cleanup", c.easy_cleanup, error) &&
           lib.Bind("curl_easy_setopt", c.easy_setopt, error) &&
           lib.Bind("curl_easy_getinfo", c.easy_getinfo, error) &&
           lib.Bind("curl_easy_strerror", c.easy_strerror, error) &&
           lib.Bind("curl_slist_append", c.slist_append, error) &&
           lib.Bind("curl_slist_free_all", c.slist_free_all, error) &&
           lib.Bind("curl_multi_init", c.multi_init, error) &&
           lib.Bind("curl_multi_cleanup", c.multi_cleanup, error) &&
           lib.Bind("curl_multi_add_handle", c.multi_add_handle, error) &&
           lib.Bind("curl_multi_remove_handle", c.multi_remove_handle, error) &&
           lib.Bind("curl_multi_perform", c.multi_perform, error) &&
           lib.Bind("curl_multi_info_read", c.multi_info_read, error);
}

}  // namespace

const CurlLibrary* Curl(std::string& error) {
    // Static, so the returned pointer stays valid between calls and callers may keep it.
    static CurlLibrary library{};
    static std::string failure;
    // Runs on the first call only, so the warning is logged once and a failed load is not tried
    // again. Threads that arrive meanwhile wait for the result.
    static const bool loaded = [] {
        bool ok = Load(library, failure);
        if (!ok) Debug::LogWarning("Network: " + failure + "; online features are off");
        return ok;
    }();
    // `error` is written only on failure; after a success it keeps what the caller had in it.
    if (!loaded) error = failure;
    return loaded ? &library : nullptr;
}
