/*
 * Keeps a list of metric families and renders them as one text for a scrape. Each entry holds
 * either a family of live series or a reader callback, and that choice decides how its samples are
 * written. Updates to a series touch just its atomics, while Render holds the registry lock
 * throughout and takes each family's lock inside it. A reader callback therefore must not call
 * back into the registry, whose mutex is not recursive.
 */
#include "metrics.h"

#include <charconv>
#include <cmath>

namespace {

std::string Number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // Plain decimals ("0.0005", not "5e-04") where that stays short.
    double a = std::fabs(v);
    bool plain = a == 0 || (a >= 1e-6 && a < 1e15);
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 stays "0.1". The range test above bounds the length of the fixed form, which keeps it
    // well within buf.
    auto end = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr
                     : std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

// Label values escape backslash, double quote and newline; help texts only
// backslash and newline.
std::string Escape(const std::string& s, bool quotes) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' && quotes)
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

// {a="x",b="y"} with an optional extra pair (le for buckets); empty for none.
std::string LabelSet(const std::vector<std::string>& names, const Metrics::LabelValues& values,
                     const std::string& extraName = "", const std::string& extraValue = "") {
    std::string out;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        out += (out.empty() ? "" : ",") + names[i] + "=\"" + Escape(values[i], true) + "\"";
    // extraValue goes in unescaped: RenderEntry passes a formatted number or "+Inf", which has
    // nothing to escape. A label path of "/a" with le 0.5 gives {path="/a",le="0.5"}.
    if (!extraName.empty()) out += (out.empty() ? "" : ",") + extraName + "=\"" + extraValue + "\"";
    return out.empty() ? out : "{" + out + "}";
}

}  // namespace

// The size is read from the member _bounds, as the parameter has been moved from by then; this
// relies on _bounds being declared before _counts. make_unique zeroes the array.
Metrics::Histogram::Histogram(std::shared_ptr<const std::vector<double>> bounds)
    : _bounds(std::move(bounds)), _counts(std::make_unique<std::atomic<uint64_t>[]>(_bounds->size() + 1)) {}

void Metrics::Histogram::Observe(double value) {
    size_t i = 0;
    while (i < _bounds->size() && value > (*_bounds)[i]) ++i;
    _counts[i].fetch_add(1, std::memory_order_relaxed);
    _sum.fetch_add(value, std::memory_order_relaxed);
}

// Entries sit behind unique_ptr, so the returned reference stays valid when the vector grows. The
// caller attaches the family or reader after the lock is released, so registration belongs before
// the first scrape.
Metrics::Entry& Metrics::Add(std::string name, std::string help, std::string type,
                             std::vector<std::string> labels) {
    auto e = std::make_unique<Entry>();
    e->name = std::move(name);
    e->help = std::move(help);
    e->type = std::move(type);
    e->labels = std::move(labels);
    std::lock_guard lock(_mutex);
    _entries.push_back(std::move(e));
    return *_entries.back();
}

Metrics::Family<Metrics::Counter>& Metrics::AddCounter(std::string name, std::string help,
                                                       std::vector<std::string> labels) {
    Entry& e = Add(std::move(name), std::move(help), "counter", std::move(labels));
    // Family's constructor is private and open to Metrics as a friend; make_unique could not call
    // it.
    e.counters.reset(new Family<Counter>(e.labels.size(), [] { return std::make_unique<Counter>(); }));
    return *e.counters;
}

Metrics::Family<Metrics::Histogram>& Metrics::AddHistogram(std::string name, std::string help,
                                                           std::vector<std::string> labels,
                                                           std::vector<double> bounds) {
    Entry& e = Add(std::move(name), std::move(help), "histogram", std::move(labels));
    auto shared = std::make_shared<const std::vector<double>>(std::move(bounds));
    // The lambda keeps the bounds alive and hands the same vector to each series of the family.
    e.histograms.reset(
        new Family<Histogram>(e.labels.size(), [shared] { return std::make_unique<Histogram>(shared); }));
    return *e.histograms;
}

void Metrics::AddGauge(std::string name, std::string help, std::vector<std::string> labels,
                       GaugeReader read) {
    Add(std::move(name), std::move(help), "gauge", std::move(labels)).read = std::move(read);
}

void Metrics::AddCounterReader(std::string name, std::string help, std::vector<std::string> labels,
                               GaugeReader read) {
    // Typed as a counter but without a counter family, so RenderEntry takes its values from the
    // reader.
    Add(std::move(name), std::move(help), "counter", std::move(labels)).read = std::move(read);
}

std::string Metrics::Render() const {
    std::string out;
    std::lock_guard lock(_mutex);
    for (const auto& e : _entries) RenderEntry(*e, out);
    return out;
}

// The header lines come before the branch, so a family with no series yet, or a reader that
// throws, still leaves its HELP and TYPE lines.
void Metrics::RenderEntry(const Entry& e, std::string& out) const {
    out += "# HELP " + e.name + " " + Escape(e.help, false) + "\n# TYPE " + e.name + " " + e.type + "\n";
    if (e.counters) {
        // Stops With from inserting into the map during the walk; series already handed out can
        // still be updated meanwhile.
        std::lock_guard lock(e.counters->_mutex);
        for (const auto& [values, c] : e.counters->_series)
            out += e.name + LabelSet(e.labels, values) + " " + std::to_string(c->Value()) + "\n";
    } else if (e.histograms) {
        std::lock_guard lock(e.histograms->_mutex);
        for (const auto& [values, h] : e.histograms->_series) {
            // Cumulative counts from one reading of each bucket, so +Inf and
            // _count agree within the scrape.
            uint64_t total = 0;
            const auto& bounds = *h->_bounds;
            for (size_t i = 0; i <= bounds.size(); ++i) {
                // Buckets are stored separately and summed here: counts 2, 3 and 1 come out as 2,
                // 5 and 6, the last under +Inf.
                total += h->_counts[i].load(std::memory_order_relaxed);
                out += e.name + "_bucket" +
                       LabelSet(e.labels, values, "le", i < bounds.size() ? Number(bounds[i]) : "+Inf") +
                       " " + std::to_string(total) + "\n";
            }
            // The sum is a separate atomic, so it can differ from the counts by observations made
            // during the scrape.
            out += e.name + "_sum" + LabelSet(e.labels, values) + " " +
                   Number(h->_sum.load(std::memory_order_relaxed)) + "\n";
            out += e.name + "_count" + LabelSet(e.labels, values) + " " + std::to_string(total) + "\n";
        }
    } else if (e.read) {
        std::vector<GaugeSample> samples;
        try {
            // The samples are complete before any is written, so an exception leaves no partial
            // set.
            samples = e.read();
        } catch (const std::exception&) {
            return;  // a store that is down: the gauge is absent from this scrape
        }
        for (const auto& s : samples)
            out += e.name + LabelSet(e.labels, s.labels) + " " + Number(s.value) + "\n";
    }
}
