/*
 * Checks the HTTP client end to end against a small local server that gives a canned answer or
 * stalls. Each test posts a request and then pumps Http::Poll itself, because a request moves on
 * only through polling and is not done when Post returns. Outcomes are read from the request
 * object, and what went over the wire from the server's record. The client's list of requests in
 * flight is shared static state, so several tests also check that it is empty at the end.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/tiny_http_server.h"

namespace {

constexpr std::string_view FORM = "application/x-www-form-urlencoded";

// Polls as the main loop does, one "frame" per millisecond, and returns the
// longest single poll.
std::chrono::duration<double> PollUntilDone(HttpRequest& req, double limitSeconds = 10) {
    std::chrono::duration<double> longest{0};
    auto start = std::chrono::steady_clock::now();
    // Running into the limit ends the loop without a failure; the caller's check of result() has
    // to catch a request that hangs.
    while (!req.isDone() &&
           std::chrono::steady_clock::now() - start < std::chrono::duration<double>(limitSeconds)) {
        auto t = std::chrono::steady_clock::now();
        Http::Poll();
        // Only the poll is timed, so the sleep below does not count towards the longest value.
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return longest;
}

TEST(HttpTest, PostsTheFormAndReadsBodyAndHeaders) {
    TinyHttpServer server({200, "4711", {"X-Orchard-Secret: 00ff00ff", "X-Other: a"}});
    ASSERT_GT(server.port(), 0);
    auto req = HttpRequest::Post(server.url() + "/myapp/x.php", "id=0&name=a%20b", FORM, 5);
    EXPECT_FALSE(req->isDone()) << "a request completes in a later poll, never in the call";
    PollUntilDone(*req);
    ASSERT_EQ(req->result(), HttpResult::Success) << req->error();
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "4711");
    EXPECT_EQ(req->error(), "");
    // Only body bytes count, not headers: "id=0" is 4, "&" 1, "name=" 5 and "a%20b" 5, which makes
    // 15.
    EXPECT_EQ(req->uploadedBytes(), 15u);
    EXPECT_EQ(req->downloadedBytes(), 4u);
    EXPECT_EQ(req->Header("x-orchard-secret"), "00ff00ff") << "header names match in any case";
    EXPECT_EQ(req->Header("X-Missing"), std::nullopt);
    EXPECT_EQ(Http::InFlight(), 0u);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].starts_with("POST /myapp/x.php HTTP/1.1\r\n")) << seen[0];
    EXPECT_NE(seen[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // The blank line ends the headers; the body follows just as it was passed in, with %20 neither
    // decoded nor encoded again.
    EXPECT_TRUE(seen[0].ends_with("\r\n\r\nid=0&name=a%20b")) << seen[0];

    req->DisposeUploadBody();
    EXPECT_EQ(req->text(), "4711") << "disposing the upload keeps the answer";
}

TEST(HttpTest, FailuresCarryTheirKindAndTheClientsText) {
    TinyHttpServer notFound({404, "nope", {}});
    auto req = HttpRequest::Post(notFound.url() + "/a", "x=1", FORM, 5);
    PollUntilDone(*req);
    EXPECT_EQ(req->result(), HttpResult::ProtocolError);
    EXPECT_EQ(req->responseCode(), 404);
    EXPECT_NE(req->error().find("404"), std::string::npos) << req->error();

    // A port that nobody listens on: take one and let it go.
    int freePort;
    {
        TinyHttpServer gone({});
        freePort = gone.port();
    }
    req = HttpRequest::Post("http://127.0.0.1:" + std::to_string(freePort) + "/a", "x=1", FORM, 5);
    PollUntilDone(*req);
    EXPECT_EQ(req->result(), HttpResult::ConnectionError);
    EXPECT_FALSE(req->error().empty());

    req = HttpRequest::Post("ftp://127.0.0.1/a", "x=1", FORM, 5);
    PollUntilDone(*req);
    EXPECT_EQ(req->result(), HttpResult::ConnectionError) << "only http and https are spoken";
}

TEST(HttpTest, AStalledServerTimesOutWithoutEverBlockingAPoll) {
    TinyHttpServer stalled({}, TinyHttpServer::Mode::Stall);
    auto start = std::chrono::steady_clock::now();
    auto req = HttpRequest::Post(stalled.url() + "/a", "x=1", FORM, 0.3f);
    auto longest = PollUntilDone(*req);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(req->result(), HttpResult::ConnectionError);
    EXPECT_NE(req->error().find("timed out"), std::string::npos) << req->error();
    // The lower bound leaves 10 ms of slack under the 0.3 s limit. The upper one allows for a slow
    // machine yet stays well below the 10 s at which PollUntilDone gives up.
    EXPECT_GE(took, 0.29);
    EXPECT_LT(took, 3.0);
    EXPECT_LT(longest.count(), 0.1) << "a poll must never wait for the network";
}

TEST(HttpTest, ARequestWhoseCallerLetGoStillCompletes) {
    TinyHttpServer server({200, "ok", {}});
    std::weak_ptr<HttpRequest> watch;
    {
        auto req = HttpRequest::Post(server.url() + "/a", "x=1", FORM, 5);
        // A weak_ptr does not own the request, so after this block it shows whether the client
        // holds a reference of its own.
        watch = req;
    }
    ASSERT_FALSE(watch.expired()) << "the client keeps a request in flight alive";
    for (int i = 0; i < 5000 && Http::InFlight() > 0; ++i) {
        Http::Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Http::InFlight(), 0u);
    // Once the request has completed the client must drop its reference too, or finished requests
    // would pile up.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpTest, AbortEndsARequestAsAConnectionError) {
    TinyHttpServer stalled({}, TinyHttpServer::Mode::Stall);
    auto req = HttpRequest::Post(stalled.url() + "/a", "x=1", FORM, 5);
    Http::Poll();
    req->Abort();
    // No poll runs after Abort, so the state, the result and the count in flight must all have
    // changed within that call.
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(req->result(), HttpResult::ConnectionError);
    EXPECT_EQ(Http::InFlight(), 0u);
}

}  // namespace
