/*
 * Asks the store for a review in two steps, checking each once a frame until it is done. The
 * launch needs the result of the request, so an error in the request is logged and ends the task
 * before any launch.
 */
#include "ads/store_review_mng.h"

#include <string>

#include "platform/scene/log.h"
#include "platform/services/store_review.h"

void StoreReviewMng::OnCreate() {
    RegisterInstance(this);
}

void StoreReviewMng::RequestReview() {
    Debug::Log("StoreReviewMng RequestReview");
    StartTask(RequestReviewTask());
}

Task StoreReviewMng::RequestReviewTask() {
    // The client is a local of the coroutine, so it lives on across both waits.
    StoreReview::Client client;
    auto request = client.RequestReviewFlow();
    while (!request->IsDone()) co_await NextFrame{};
    if (request->Error() != StoreReview::ErrorCode::NoError) {
        Debug::LogError(StoreReview::ToString(request->Error()));
        co_return;
    }
    auto launch = client.LaunchReviewFlow(request->GetResult());
    while (!launch->IsDone()) co_await NextFrame{};
    if (launch->Error() != StoreReview::ErrorCode::NoError)
        Debug::LogError(StoreReview::ToString(launch->Error()));
}
