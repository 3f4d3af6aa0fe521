/*
 * Posts HTTP requests through one libcurl multi handle shared by the whole process. Post builds
 * the easy handle and queues the request; Poll then drives the transfers, and from inside
 * multi_perform curl calls OnBody and OnHeader, which fill the request through the raw pointer
 * they were given. A finished transfer goes through Complete, which sets the result and frees the
 * curl side. The client's list holds a reference to each queued request, so that pointer stays
 * valid even if the caller drops its own. Nothing locks, so the calls belong on one thread.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "platform/net/curl_library.h"

// Lives on the heap behind the request's unique_ptr because curl keeps the address of errorBuffer
// for as long as easy exists.
struct HttpRequest::Impl {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// What the client loop may touch inside a request.
struct HttpAccess {
    static HttpRequest::Impl& impl(HttpRequest& r) { return *r._impl; }
    static std::shared_ptr<HttpRequest> Make() { return std::shared_ptr<HttpRequest>(new HttpRequest()); }
    static void Complete(HttpRequest& r, CURLcode code);
    static void Fail(HttpRequest& r, std::string error) {
        r._result = HttpResult::ConnectionError;
        r._error = std::move(error);
    }
    static std::string& body(HttpRequest& r) { return r._body; }
    static std::string& text(HttpRequest& r) { return r._text; }
    static auto& headers(HttpRequest& r) { return r._headers; }
};

namespace {

struct Client {
    const CurlLibrary* curl = nullptr;  // loaded by the first request
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> inFlight;
};

Client& TheClient() {
    static Client client;
    return client;
}

// The client with libcurl loaded and set up; null when the library is missing.
Client* StartedClient(std::string& error) {
    Client& client = TheClient();
    // multi doubles as the sign that setup succeeded. Shutdown clears it, so a later Post sets
    // libcurl up again, and a failed setup is tried again by the next one.
    if (!client.multi) {
        client.curl = Curl(error);
        if (!client.curl) return nullptr;
        client.curl->global_init(CURL_GLOBAL_DEFAULT);
        client.multi = client.curl->multi_init();
        if (!client.multi) {
            error = "the HTTP client could not start";
            return nullptr;
        }
    }
    return &client;
}

// Dereferences a pointer that is null until StartedClient has loaded the library. Callers get here
// only with an easy handle or a header list in hand, or with requests in flight, which proves it
// has.
const CurlLibrary& Lib() {
    return *TheClient().curl;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* req = static_cast<HttpRequest*>(user);
    HttpAccess::text(*req).append(data, size * count);
    // Any other count would make curl stop the transfer with CURLE_WRITE_ERROR.
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* req = static_cast<HttpRequest*>(user);
    std::string_view line(data, size * count);
    auto& headers = HttpAccess::headers(*req);
    // A new status line starts a new answer (an interim "100 Continue" before the real one).
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return size * count;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    auto trim = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return std::string(s);
    };
    // Only the first colon splits, so "Date: Mon 10:30" gives "Date" and "Mon 10:30". The trim
    // also takes off the line's closing CR and LF.
    headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return size * count;
}

// Takes the handle out of the multi before destroying it, the order libcurl asks for, and frees
// the header list last because the handle points at it. Nulling both pointers lets the destructor
// run it again after Complete or Abort with no effect.
void Release(HttpRequest::Impl& impl) {
    if (impl.easy) {
        Lib().multi_remove_handle(TheClient().multi, impl.easy);
        Lib().easy_cleanup(impl.easy);
        impl.easy = nullptr;
    }
    if (impl.headers) {
        Lib().slist_free_all(impl.headers);
        impl.headers = nullptr;
    }
}

void Forget(HttpRequest* req) {
    auto& list = TheClient().inFlight;
    list.erase(std::remove_if(list.begin(), list.end(), [req](const auto& p) { return p.get() == req; }),
               list.end());
}

}  // namespace

// Must run while the easy handle still exists, since getinfo reads from it and Release at the end
// destroys it. The transfer code is judged before the HTTP status: a 200 whose body broke off is a
// DataProcessingError, not a success.
void HttpAccess::Complete(HttpRequest& r, CURLcode code) {
    HttpRequest::Impl& impl = *r._impl;
    curl_off_t up = 0, down = 0;
    Lib().easy_getinfo(impl.easy, CURLINFO_SIZE_UPLOAD_T, &up);
    Lib().easy_getinfo(impl.easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    Lib().easy_getinfo(impl.easy, CURLINFO_RESPONSE_CODE, &r._responseCode);
    r._uploaded = uint64_t(std::max<curl_off_t>(up, 0));
    r._downloaded = uint64_t(std::max<curl_off_t>(down, 0));
    if (code != CURLE_OK) {
        r._error = impl.errorBuffer[0] ? impl.errorBuffer : Lib().easy_strerror(code);
        bool dataError = code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR ||
                         code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE;
        r._result = dataError ? HttpResult::DataProcessingError : HttpResult::ConnectionError;
    } else if (r._responseCode >= 400) {
        // curl counts a 404 as a completed transfer, so the status decides here: the error reads
        // "HTTP/1.1 404" and text() still holds the server's answer. A 302 falls through to
        // Success, as redirects are not followed.
        r._error = "HTTP/1.1 " + std::to_string(r._responseCode);
        r._result = HttpResult::ProtocolError;
    } else {
        r._result = HttpResult::Success;
    }
    Release(impl);
}

std::shared_ptr<HttpRequest> HttpRequest::Post(const std::string& url, std::string body,
                                               std::string_view contentType, float timeoutSeconds) {
    auto req = HttpAccess::Make();
    req->_impl = std::make_unique<Impl>();
    req->_body = std::move(body);
    std::string error;
    Client* started = StartedClient(error);
    if (!started) {
        HttpAccess::Fail(*req, error);
        return req;
    }
    Client& client = *started;
    const CurlLibrary& curl = *client.curl;
    Impl& impl = *req->_impl;
    impl.easy = curl.easy_init();
    if (!impl.easy) {
        HttpAccess::Fail(*req, "the HTTP client could not start a request");
        return req;
    }
    CURL* e = impl.easy;
    curl.easy_setopt(e, CURLOPT_URL, url.c_str());
    // The client runs on the main loop: no signals for timeouts, no waiting for a lookup.
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, impl.errorBuffer);
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // 5.0f becomes 5000; the fraction of a millisecond is cut off, and curl takes 0 as no limit.
    curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, long(timeoutSeconds * 1000.0f));
    curl.easy_setopt(e, CURLOPT_POST, 1L);
    // The body is ours until DisposeUploadBody; curl reads it in place.
    curl.easy_setopt(e, CURLOPT_POSTFIELDS, req->_body.data());
    curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req->_body.size()));
    impl.headers = curl.slist_append(impl.headers, ("Content-Type: " + std::string(contentType)).c_str());
    // No "Expect: 100-continue" round trip for small forms.
    impl.headers = curl.slist_append(impl.headers, "Expect:");
    curl.easy_setopt(e, CURLOPT_HTTPHEADER, impl.headers);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, req.get());
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, req.get());
    curl.easy_setopt(e, CURLOPT_PRIVATE, req.get());
    if (curl.multi_add_handle(client.multi, e) != CURLM_OK) {
        Release(impl);
        HttpAccess::Fail(*req, "the HTTP client could not queue a request");
        return req;
    }
    client.inFlight.push_back(req);
    return req;
}

HttpRequest::~HttpRequest() {
    if (_impl) Release(*_impl);
}

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    // Headers are stored in arrival order, so the search from the back finds the last of a
    // repeated name.
    for (auto it = _headers.rbegin(); it != _headers.rend(); ++it)
        if (same(it->first, name)) return it->second;
    return std::nullopt;
}

void HttpRequest::DisposeUploadBody() {
    if (!isDone()) return;  // curl may still be reading it
    std::string().swap(_body);
}

void HttpRequest::Abort() {
    if (isDone()) return;
    if (_impl) Release(*_impl);
    HttpAccess::Fail(*this, "aborted");
    // This may drop the last reference and destroy the object, so nothing may touch a member
    // afterwards.
    Forget(this);
}

namespace Http {

void Poll() {
    Client& client = TheClient();
    // Also keeps Lib() from being used before the first request has loaded libcurl.
    if (client.inFlight.empty()) return;
    int running = 0;
    Lib().multi_perform(client.multi, &running);
    int left = 0;
    while (CURLMsg* msg = Lib().multi_info_read(client.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpRequest* req = nullptr;
        Lib().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &req);
        // msg stops being valid once the handle leaves the multi, which Complete causes, so the
        // code is copied first.
        CURLcode code = msg->data.result;
        if (!req) continue;
        // Keep the request alive while it completes: the list may hold its last reference.
        auto keep = std::find_if(client.inFlight.begin(), client.inFlight.end(),
                                 [req](const auto& p) { return p.get() == req; });
        if (keep == client.inFlight.end()) continue;
        std::shared_ptr<HttpRequest> alive = *keep;
        HttpAccess::Complete(*alive, code);
        Forget(req);
    }
}

size_t InFlight() {
    return TheClient().inFlight.size();
}

void Shutdown() {
    Client& client = TheClient();
    // Abort calls Forget, which erases from client.inFlight; moving the list out keeps the loop's
    // own vector unchanged. The aborts come before multi_cleanup because Release still needs the
    // multi handle.
    auto list = std::move(client.inFlight);
    for (auto& req : list) req->Abort();
    if (!client.multi) return;
    client.curl->multi_cleanup(client.multi);
    client.multi = nullptr;
    client.curl->global_cleanup();
}

}  // namespace Http
