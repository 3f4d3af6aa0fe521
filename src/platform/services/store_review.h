#pragma once
// The store's review flow, simulated: request a review flow, then launch it,
// each an operation that completes a moment later on the main loop (poll
// IsDone from a frame task). Launching opens the store page in the browser.
//
// The page it opens is the game's --store-page setting (SetStorePage).
// Settings (the ad network's sources, see ad_network.h):
//   store_review=fail_request|fail_launch   make a step fail (tests)

#include <memory>
#include <string>

namespace StoreReview {

enum class ErrorCode { NoError, PlayStoreNotFound, NetworkError, InternalError };
const char* ToString(ErrorCode code);  // "NoError", ...

// The publisher's web site, until the game sets its own.
inline constexpr const char* DEFAULT_STORE_PAGE = "https://orchard.example.com/";
void SetStorePage(const std::string& url);
const std::string& StorePage();
inline constexpr double COMPLETION_SECONDS = 0.2;  // real time from a step to its completion

struct ReviewInfo {
    std::string storePage;
};

// An operation the caller waits for across frames.
template <class Result>
class Operation {
public:
    bool IsDone() const;
    ErrorCode Error() const { return _error; }
    const Result& GetResult() const { return _result; }

private:
    friend class Client;
    double _readyAt = 0;  // real seconds since start
    ErrorCode _error = ErrorCode::NoError;
    Result _result{};
};

struct Nothing {};

class Client {
public:
    std::shared_ptr<Operation<ReviewInfo>> RequestReviewFlow();
    // Opens the store page when it completes without error.
    std::shared_ptr<Operation<Nothing>> LaunchReviewFlow(const ReviewInfo& info);
};

}  // namespace StoreReview
