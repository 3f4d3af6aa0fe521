#pragma once
// Counters, gauges and histograms for GET /metrics, written out in the
// Prometheus text format (0.0.4). A series is looked up once by its label
// values and then updated with relaxed atomics from any thread; only the
// first use of a label set takes its family's lock. Label values must come
// from a bounded set (script names the server knows, status codes): each
// distinct set is a series kept for the life of the process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class Metrics {
public:
    using LabelValues = std::vector<std::string>;

    class Counter {
    public:
        void Add(uint64_t n = 1) { _value.fetch_add(n, std::memory_order_relaxed); }
        uint64_t Value() const { return _value.load(std::memory_order_relaxed); }

    private:
        std::atomic<uint64_t> _value{0};
    };

    // Buckets by upper bound, inclusive ("le"); values above the last bound
    // count only towards +Inf.
    class Histogram {
    public:
        explicit Histogram(std::shared_ptr<const std::vector<double>> bounds);
        void Observe(double value);

    private:
        friend class Metrics;
        std::shared_ptr<const std::vector<double>> _bounds;
        std::unique_ptr<std::atomic<uint64_t>[]> _counts;  // one per bound, then the overflow
        std::atomic<double> _sum{0};
    };

    template <class Series>
    class Family {
    public:
        // The series of these label values, one per label name (a wrong
        // count is a programming error: std::invalid_argument).
        Series& With(const LabelValues& values);

    private:
        friend class Metrics;
        Family(size_t labels, std::function<std::unique_ptr<Series>()> make)
            : _labels(labels), _make(std::move(make)) {}
        size_t _labels;
        std::function<std::unique_ptr<Series>()> _make;
        std::mutex _mutex;
        std::map<LabelValues, std::unique_ptr<Series>> _series;
    };

    struct GaugeSample {
        LabelValues labels;
        double value = 0;
    };
    // Called on every scrape; an exception drops that gauge from the scrape.
    using GaugeReader = std::function<std::vector<GaugeSample>()>;

    Metrics() = default;
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // Names follow Prometheus: counters end in _total, durations in _seconds.
    Family<Counter>& AddCounter(std::string name, std::string help, std::vector<std::string> labels);
    Family<Histogram>& AddHistogram(std::string name, std::string help, std::vector<std::string> labels,
                                    std::vector<double> bounds);
    void AddGauge(std::string name, std::string help, std::vector<std::string> labels, GaugeReader read);
    // A counter someone else keeps (it only grows), read on every scrape as a gauge is.
    void AddCounterReader(std::string name, std::string help, std::vector<std::string> labels,
                          GaugeReader read);

    // Every family in the order they were added, series sorted by label values.
    std::string Render() const;

    static constexpr const char* CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

private:
    struct Entry {
        std::string name, help, type;
        std::vector<std::string> labels;
        std::unique_ptr<Family<Counter>> counters;
        std::unique_ptr<Family<Histogram>> histograms;
        GaugeReader read;
    };
    Entry& Add(std::string name, std::string help, std::string type, std::vector<std::string> labels);
    void RenderEntry(const Entry& e, std::string& out) const;

    mutable std::mutex _mutex;
    std::vector<std::unique_ptr<Entry>> _entries;
};

template <class Series>
Series& Metrics::Family<Series>::With(const LabelValues& values) {
    if (values.size() != _labels) throw std::invalid_argument("metric label values do not match its names");
    std::lock_guard lock(_mutex);
    auto& slot = _series[values];
    if (!slot) slot = _make();
    return *slot;
}
