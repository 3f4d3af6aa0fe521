/*
 * Allow refills an address's bucket for the time since its last call, then takes one token or
 * refuses; one mutex covers all buckets, so threads can share a limiter.
 */
#include "rate_limiter.h"

#include <algorithm>

bool RateLimiter::Allow(const std::string& address, std::chrono::steady_clock::time_point now,
                        double* waitSeconds) {
    if (_rate == 0) return true;
    const double burst = 2.0 * _rate;
    std::lock_guard lock(_mutex);
    auto refill = [&](Bucket& b) {
        double secs = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(burst, b.tokens + secs * _rate);
        b.last = now;
    };
    if (_buckets.size() >= MAX_ADDRESSES) {
        // A bucket refilled to the burst equals a fresh one, so dropping it changes nobody's
        // allowance.
        for (auto it = _buckets.begin(); it != _buckets.end();) {
            refill(it->second);
            it = it->second.tokens >= burst ? _buckets.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = _buckets.try_emplace(address, Bucket{burst, now});
    if (!fresh) refill(it->second);
    if (it->second.tokens < 1.0) {
        // At rate 10 with 0.4 tokens left: 0.6 / 10 = 0.06 s.
        if (waitSeconds) *waitSeconds = (1.0 - it->second.tokens) / _rate;
        return false;
    }
    it->second.tokens -= 1.0;
    return true;
}
