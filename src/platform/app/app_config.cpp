// Command-line flags of the game binary.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app.h"

namespace {

// Succeeds only when the whole of `s` is one number that fits T. from_chars takes no leading space
// or plus sign, takes a minus only for signed types, and reports overflow through `ec`.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // "12x" converts to 12 but stops before the x, so `end` falls short and the value is refused.
    return ec == std::errc() && end == s.data() + s.size();
}

// "a<sep>b<sep>..." into exactly `count` numbers.
template <class T>
bool ParseList(std::string_view s, char sep, size_t count, std::vector<T>& out) {
    out.clear();
    while (true) {
        // Without a separator `cut` is npos, and substr(0, npos) yields the whole rest as the last
        // number. "10x20" gives 10, then 20; "10x" leaves an empty piece, which fails in
        // ParseNumber.
        size_t cut = s.find(sep);
        T v{};
        if (!ParseNumber(s.substr(0, cut), v)) return false;
        out.push_back(v);
        if (cut == std::string_view::npos) break;
        s = s.substr(cut + 1);
    }
    // "1x2x3" parses piece by piece and is refused only here. Callers index the vector only after
    // a true result.
    return out.size() == count;
}

// A bad value as the message quotes it: a 100,000-character name is cut.
std::string Shown(std::string_view v) {
    constexpr size_t MAX_SHOWN = 80;
    return v.size() <= MAX_SHOWN ? std::string(v) : std::string(v.substr(0, MAX_SHOWN)) + "...";
}

// http[s]://HOST[:PORT] and an optional path of the characters an address
// may carry as they are (no spaces, quotes or angle brackets).
bool IsWebPage(std::string_view v) {
    size_t host = v.find("://");
    size_t path = host == std::string_view::npos ? host : v.find('/', host + 3);
    if (!ServerAddress::Parse(v.substr(0, path))) return false;
    // Must come before the character check: substr(npos) would throw.
    if (path == std::string_view::npos) return true;
    constexpr std::string_view ALLOWED =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&()*+,;=%";
    return v.substr(path).find_first_not_of(ALLOWED) == std::string_view::npos;
}

}  // namespace

const char* const AppConfig::USAGE =
    "usage: orchard [--headless] [--automation] [--seed N] [--size WxH] [--safe-area X,Y,W,H]\n"
    "               [--data-dir DIR] [--now \"yyyy/MM/dd HH:mm:ss\"] [--frames N] [--log-stderr]\n"
    "               [--log-records] [--server http[s]://HOST[:PORT]] [--offline] [--web-host HOST]\n"
    "               [--store-page URL] [--help]\n"
    "       orchard --verify FILE     plays a round's replay without a window and prints its score\n"
    "       orchard --replay FILE     shows a round's replay [with the flags above]";

// Edges may touch the screen's: on 1080x2640 an area of 0,100,1080,2540 fits, since 100 + 2540 is
// exactly 2640. A NaN fails its comparison and so does not fit.
bool AppConfig::SafeAreaFits(const Rect& area, int screenWidth, int screenHeight) {
    return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 &&
           area.x + area.width <= float(screenWidth) && area.y + area.height <= float(screenHeight);
}

// Flags are read left to right into a freshly reset `out`, and a repeated flag overwrites its
// earlier value. Checks that depend on several flags wait until after the loop, so flag order does
// not matter to them. On false, `out` may be partly filled.
bool AppConfig::Parse(int argc, char** argv, AppConfig& out, std::string& error) {
    out = AppConfig{};
    // Kept apart from `out.echoLog`, whose default is true, while a parsed command line starts out
    // quiet.
    bool logStderr = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        // Steps `i` onto the flag's value so the loop does not read it as a flag. The next
        // argument is taken as it stands, even if it begins with dashes. On failure `error` is
        // already set, so callers just return false.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value\n" + USAGE;
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (flag == "--headless") {
            out.headless = true;
        } else if (flag == "--automation") {
            out.automation = true;
        } else if (flag == "--log-stderr") {
            logStderr = true;
        } else if (flag == "--log-records") {
            out.logRecords = true;
        } else if (flag == "--seed") {
            if (!value(v)) return false;
            if (!ParseNumber(v, out.seed)) {
                error = "--seed wants a whole number, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (flag == "--frames") {
            if (!value(v)) return false;
            // A negative count is refused because the default of -1 stands for no limit; 0 is
            // accepted.
            if (!ParseNumber(v, out.frames) || out.frames < 0) {
                error = "--frames wants a whole number, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (flag == "--size") {
            if (!value(v)) return false;
            std::vector<int> n;
            if (!ParseList(v, 'x', 2, n) || n[0] <= 0 || n[1] <= 0) {
                error = "--size wants WxH in pixels, not \"" + std::string(v) + "\"";
                return false;
            }
            // Both limits apply: 8192x2048 is exactly 16,777,216 pixels and passes, while
            // 8192x4096 passes the side limit but not the total.
            if (n[0] > MAX_SIDE || n[1] > MAX_SIDE || (long long)n[0] * n[1] > MAX_PIXELS) {
                error = "--size " + std::string(v) + " is too large: at most " + std::to_string(MAX_SIDE) +
                        " pixels a side and " + std::to_string(MAX_PIXELS) + " pixels in all";
                return false;
            }
            out.width = n[0], out.height = n[1];
        } else if (flag == "--safe-area") {
            if (!value(v)) return false;
            std::vector<float> n;
            // The list check comes first, so the elements are read only when there are four.
            // from_chars accepts "nan" and "inf", and a NaN would slip through the sign
            // comparisons below.
            bool finite = ParseList(v, ',', 4, n) && std::isfinite(n[0]) && std::isfinite(n[1]) &&
                          std::isfinite(n[2]) && std::isfinite(n[3]);
            if (!finite || n[0] < 0 || n[1] < 0 || n[2] <= 0 || n[3] <= 0) {
                error = "--safe-area wants X,Y,W,H in pixels, not \"" + std::string(v) + "\"";
                return false;
            }
            out.safeArea = Rect{n[0], n[1], n[2], n[3]};
        } else if (flag == "--now") {
            if (!value(v)) return false;
            DateTime now;
            if (!DateTime::TryParse(std::string(v), now)) {
                error = "--now wants \"yyyy/MM/dd HH:mm:ss\", not \"" + std::string(v) + "\"";
                return false;
            }
            now.kind = DateTime::Kind::Local;  // a reading of the local clock, like Now()
            out.now = now;
        } else if (flag == "--data-dir") {
            if (!value(v)) return false;
            // An empty `dataDir` already means the default directory, so an empty argument is
            // refused instead of silently selecting it.
            if (v.empty()) {
                error = "--data-dir wants a directory";
                return false;
            }
            out.dataDir = std::string(v);
        } else if (flag == "--offline") {
            out.offline = true;
        } else if (flag == "--server") {
            if (!value(v)) return false;
            auto server = ServerAddress::Parse(v);
            if (!server) {
                error = "--server wants http[s]://HOST[:PORT], not \"" + Shown(v) + "\"";
                return false;
            }
            out.server = *server;
        } else if (flag == "--web-host") {
            if (!value(v)) return false;
            // HOST[:PORT] only: it goes into https://HOST/... addresses.
            if (v.ends_with('/') || !ServerAddress::Parse("https://" + std::string(v))) {
                error = "--web-host wants a host name with an optional :PORT, not \"" + Shown(v) + "\"";
                return false;
            }
            out.webHost = std::string(v);
        } else if (flag == "--store-page") {
            if (!value(v)) return false;
            if (!IsWebPage(v)) {
                error = "--store-page wants http[s]://HOST[:PORT]/PATH, not \"" + Shown(v) + "\"";
                return false;
            }
            out.storePage = std::string(v);
        } else if (flag == "--help" || flag == "-h") {
            // Parsing goes on, so a bad flag after --help still makes Parse fail.
            out.help = true;
        } else {
            error = "unknown flag " + std::string(flag) + "\n" + USAGE;
            return false;
        }
    }
    // Comes before the screen size and `fixedClock` below, which both read `headless`.
    if (out.automation) out.headless = true;
    // The safe area must lie on the screen; a desktop window without --size
    // picks its size later, and App::Init checks it there.
    int screenW = out.width > 0 ? out.width : out.headless ? HEADLESS_WIDTH : 0;
    // 0 means not known yet. --size sets both sides together, so testing `screenW` alone below is
    // enough.
    int screenH = out.height > 0 ? out.height : out.headless ? HEADLESS_HEIGHT : 0;
    if (out.safeArea && screenW > 0 && !SafeAreaFits(*out.safeArea, screenW, screenH)) {
        const Rect& a = *out.safeArea;
        error = "--safe-area " + std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                std::to_string(a.width) + "," + std::to_string(a.height) + " lies outside the " +
                std::to_string(screenW) + "x" + std::to_string(screenH) + " screen";
        return false;
    }
    out.fixedClock = out.headless;
    // The terminal stays quiet unless asked: the desktop logs to a file in
    // its data directory, headless runs through automation.
    out.echoLog = logStderr;
    return true;
}
