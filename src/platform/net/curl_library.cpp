#include "platform/net/curl_library.h"

#include <dlfcn.h>

#include "platform/scene/log.h"

namespace {

// The soname the build links against (libcurl4-openssl-dev).
constexpr const char* LIBRARY = "libcurl.so.4";

template <typename F>
bool Bind(void* lib, const char* name, F& out, std::string& missing) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out) missing = std::string(LIBRARY) + " has no " + name;
    return out != nullptr;
}

bool Load(CurlLibrary& c, std::string& error) {
    void* lib = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = why ? why : std::string("cannot load ") + LIBRARY;
        return false;
    }
    bool ok = Bind(lib, "curl_global_init", c.global_init, error) &&
              Bind(lib, "curl_global_cleanup", c.global_cleanup, error) &&
              Bind(lib, "curl_easy_init", c.easy_init, error) &&
              Bind(lib, "curl_easy_cleanup", c.easy_cleanup, error) &&
              Bind(lib, "curl_easy_setopt", c.easy_setopt, error) &&
              Bind(lib, "curl_easy_getinfo", c.easy_getinfo, error) &&
              Bind(lib, "curl_easy_strerror", c.easy_strerror, error) &&
              Bind(lib, "curl_slist_append", c.slist_append, error) &&
              Bind(lib, "curl_slist_free_all", c.slist_free_all, error) &&
              Bind(lib, "curl_multi_init", c.multi_init, error) &&
              Bind(lib, "curl_multi_cleanup", c.multi_cleanup, error) &&
              Bind(lib, "curl_multi_add_handle", c.multi_add_handle, error) &&
              Bind(lib, "curl_multi_remove_handle", c.multi_remove_handle, error) &&
              Bind(lib, "curl_multi_perform", c.multi_perform, error) &&
              Bind(lib, "curl_multi_info_read", c.multi_info_read, error);
    // Kept loaded even when incomplete: the process ends with it anyway.
    return ok;
}

}  // namespace

const CurlLibrary* Curl(std::string& error) {
    static CurlLibrary library{};
    static std::string failure;
    static const bool loaded = [] {
        bool ok = Load(library, failure);
        if (!ok) Debug::LogWarning("Network: " + failure + "; online features are off");
        return ok;
    }();
    if (!loaded) error = failure;
    return loaded ? &library : nullptr;
}
