#pragma once
// Requests per second per client address: a token bucket each, holding up to
// two seconds' worth. Rate 0 lets everything through.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    explicit RateLimiter(uint32_t perSecond) : _rate(perSecond) {}
    // On refusal, `waitSeconds` (when given) is how long until one more is allowed.
    bool Allow(const std::string& address, std::chrono::steady_clock::time_point now,
               double* waitSeconds = nullptr);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    static constexpr size_t MAX_ADDRESSES = 100000;  // beyond it, full buckets are forgotten

    uint32_t _rate;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};
