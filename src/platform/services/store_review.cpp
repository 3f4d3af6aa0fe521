/*
 * Simulates a two-step store review with operations whose outcome is settled when they are
 * created; only the clock check in IsDone makes the caller wait. A request copies the current
 * store page into its ReviewInfo, and a launch passes that page to Application::OpenURL.
 */
#include "platform/services/store_review.h"

#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/time.h"
#include "platform/services/ad_network.h"

namespace StoreReview {

const char* ToString(ErrorCode code) {
    switch (code) {
        case ErrorCode::NoError:
            return "NoError";
        case ErrorCode::PlayStoreNotFound:
            return "PlayStoreNotFound";
        case ErrorCode::NetworkError:
            return "NetworkError";
        case ErrorCode::InternalError:
            return "InternalError";
    }
    return "InternalError";
}

template <class Result>
bool Operation<Result>::IsDone() const {
    return Time::realtimeSinceStartup() >= _readyAt;
}
// The body of IsDone is visible only in this file, so each Result type in use has to be
// instantiated here.
template class Operation<ReviewInfo>;
template class Operation<Nothing>;

namespace {
std::string gStorePage = DEFAULT_STORE_PAGE;

bool Fails(const char* step) {
    auto setting = AdNetwork::Setting("store_review");
    return setting && *setting == step;
}
}  // namespace

void SetStorePage(const std::string& url) {
    gStorePage = url;
}

const std::string& StorePage() {
    return gStorePage;
}

std::shared_ptr<Operation<ReviewInfo>> Client::RequestReviewFlow() {
    auto op = std::make_shared<Operation<ReviewInfo>>();
    // Set before the failure check, so a failing step takes its time too: started at 10.0, it is
    // done from 10.2.
    op->_readyAt = Time::realtimeSinceStartup() + COMPLETION_SECONDS;
    if (Fails("fail_request")) {
        op->_error = ErrorCode::PlayStoreNotFound;
        return op;
    }
    op->_result.storePage = gStorePage;
    return op;
}

std::shared_ptr<Operation<Nothing>> Client::LaunchReviewFlow(const ReviewInfo& info) {
    auto op = std::make_shared<Operation<Nothing>>();
    op->_readyAt = Time::realtimeSinceStartup() + COMPLETION_SECONDS;
    // A failed request leaves storePage empty, so launching with its result ends in an error
    // instead of opening a page.
    if (Fails("fail_launch") || info.storePage.empty()) {
        op->_error = ErrorCode::InternalError;
        return op;
    }
    Debug::Log("store review: opening " + info.storePage);
    Application::OpenURL(info.storePage);
    return op;
}

}  // namespace StoreReview
