#include "ads/store_review_mng.h"

#include "platform/scene/log.h"

void StoreReviewMng::RequestReview() {
    Debug::Log("RequestReview: no store on this build");
}
