#pragma once
// HTTP client over libcurl's multi interface. Requests run inside the client
// while the main loop goes on: Http::Poll(), once a frame, moves every
// transfer on without blocking (well under a millisecond) and completes the
// finished ones. A frame task waits for a request by checking isDone() each
// frame.
//
//   auto req = HttpRequest::Post(url, body, "application/x-www-form-urlencoded", 5.0f);
//   while (!req->isDone()) co_await NextFrame();
//   if (req->result() == HttpResult::Success) Use(req->text());

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class HttpResult : uint8_t {
    InProgress,
    Success,
    ConnectionError,      // refused, unreachable, name lookup, timeout
    ProtocolError,        // an HTTP error status (4xx, 5xx)
    DataProcessingError,  // the answer could not be read (a broken body or encoding)
};

class HttpRequest {
public:
    // Starts a POST of `body` at once. `timeoutSeconds` bounds the whole
    // exchange, connection included.
    static std::shared_ptr<HttpRequest> Post(const std::string& url, std::string body,
                                             std::string_view contentType, float timeoutSeconds);

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool isDone() const { return _result != HttpResult::InProgress; }
    HttpResult result() const { return _result; }
    long responseCode() const { return _responseCode; }  // 0 when no answer came
    const std::string& text() const { return _text; }    // the whole answer body
    const std::string& error() const { return _error; }  // empty on success
    uint64_t uploadedBytes() const { return _uploaded; }
    uint64_t downloadedBytes() const { return _downloaded; }
    // A response header by name, case-insensitive; the last one when repeated.
    std::optional<std::string> Header(std::string_view name) const;

    // Frees the request body; the answer stays readable.
    void DisposeUploadBody();
    // Ends an unfinished exchange now as a connection error.
    void Abort();

    struct Impl;  // the curl side, defined in http.cpp

private:
    HttpRequest() = default;
    friend struct HttpAccess;

    std::unique_ptr<Impl> _impl;
    HttpResult _result = HttpResult::InProgress;
    long _responseCode = 0;
    std::string _body;
    std::string _text;
    std::string _error;
    std::vector<std::pair<std::string, std::string>> _headers;
    uint64_t _uploaded = 0, _downloaded = 0;
};

namespace Http {

// Moves every transfer on and completes those that ended. Never blocks.
void Poll();
size_t InFlight();
// Aborts everything in flight and releases the client (end of the process).
void Shutdown();

}  // namespace Http
