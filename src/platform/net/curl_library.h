#pragma once
// libcurl's entry points, loaded with the library by the first request. A run
// that never goes online (the start of every run, most headless ones) does not
// map libcurl and the thirty-odd TLS, name lookup and compression libraries it
// brings, which took a third of the start's dynamic linking.

#include <curl/curl.h>

#include <string>

struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
};

// The library, loaded on the first call and kept; null when it cannot be
// loaded, with the reason in `error` (logged once).
const CurlLibrary* Curl(std::string& error);
