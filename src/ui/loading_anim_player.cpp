#include "ui/loading_anim_player.h"

#include <cmath>
#include <numbers>

#include "platform/tween/tween.h"

// Clockwise from the right; each image starts 1/n s after the one before.
void LoadingAnimPlayer::OnCreate() {
    std::vector<Image*> images = gameObject().GetComponentsInChildren<Image>();
    size_t n = images.size();
    for (size_t i = 0; i < n; ++i) {
        Image* image = images[i];
        float theta = -2 * std::numbers::pi_v<float> * float(i) / float(n);
        RectTransform* rt = image->rectTransform();
        if (!rt) rt = image->gameObject().AddComponent<RectTransform>();  // its image may not be created yet
        rt->anchoredPosition = {RADIUS * std::cos(theta), RADIUS * std::sin(theta)};
        Tweens::Fade(image, 0, DURATION).SetLoops(-1, LoopType::Yoyo).SetDelay(float(i) / float(n));
    }
}
