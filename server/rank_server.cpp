/*
 * Answers the game's HTTP requests from a RankStore. Handle deals with health and metrics, applies
 * the rate limit and checks path and method; Serve then decodes the form and runs the handler for
 * the script. Handlers check their fields and the player's secret before they touch stored data,
 * and a Refusal thrown at any depth becomes the reply. The hooks given to HttpFront lead into
 * Handle and, once a reply is out, into the metrics and the log. Requests share one Impl, whose
 * log writes are serialised by logMutex.
 */
#include "rank_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "protocol/name_filter.h"
#include "rankd_metrics.h"
#include "rate_limiter.h"
#include "secret.h"

namespace {

// A refused request: its status and the one line the answer carries.
struct Refusal {
    int status;
    std::string reason;
};

// A decoded form in which each key occurs once, so a lookup has one possible answer. Bad or
// missing fields are thrown as a 400 Refusal, which lets handlers use the values without checking
// them again.
class FormFields {
public:
    explicit FormFields(Form::Fields fields) : _fields(std::move(fields)) {
        // Holds views into the keys of _fields, which therefore must not change during the loop.
        std::unordered_set<std::string_view> seen;
        seen.reserve(_fields.size());
        for (const auto& [key, value] : _fields)
            if (!seen.insert(key).second) throw Refusal{400, "field " + Printable(key) + " given twice"};
    }

    // Null means the field is absent; a field sent without a value still gives a pointer, to an
    // empty string. The pointer lasts as long as this form.
    const std::string* Find(std::string_view key) const {
        for (const auto& [k, v] : _fields)
            if (k == key) return &v;
        return nullptr;
    }
    const std::string& Text(std::string_view key) const {
        const std::string* v = Find(key);
        if (!v) throw Refusal{400, "missing field " + std::string(key)};
        return *v;
    }
    uint32_t Number(std::string_view key) const {
        auto n = Wire::ParseId(Text(key));
        if (!n) throw Refusal{400, "field " + std::string(key) + " is not a 32-bit unsigned decimal"};
        return *n;
    }

private:
    // The key comes from the client and ends up in a one-line answer and the log, so it is cut to
    // 32 bytes and anything outside printable ASCII becomes '?'.
    static std::string Printable(const std::string& key) {
        std::string out;
        for (char c : key.substr(0, 32)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
        return out;
    }
    Form::Fields _fields;
};

// A name as the store keeps it: strict UTF-8 without control characters,
// then the game's own filter (which also cuts it to ten characters).
std::string CleanName(const std::string& raw) {
    // Must come first: the loop below relies on 0xC2 being a lead byte with its continuation byte
    // behind it.
    if (!NameFilter::IsValidUtf8(raw)) throw Refusal{400, "name is not UTF-8"};
    std::string kept;
    for (size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c < 0x20 || c == 0x7F) continue;
        if (c == 0xC2 && i + 1 < raw.size() &&
            static_cast<unsigned char>(raw[i + 1]) < 0xA0) {  // U+0080..U+009F
            ++i;
            continue;
        }
        kept += char(c);
    }
    // Runs after the controls are gone, so they use up none of the ten characters.
    return NameFilter::Apply(kept);
}

// The media type without its parameters, compared as the RFC says: case-insensitively.
bool IsFormType(const std::string* contentType) {
    if (!contentType) return false;
    std::string_view type = *contentType;
    // Without a ';' find gives npos and the whole value is kept.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    const std::string_view form = Wire::FORM_CONTENT_TYPE;
    // The sizes are compared first because std::equal reads as many characters from form as type
    // has. Just the client's side is lowered, so the constant itself has to be lower case.
    return type.size() == form.size() &&
           std::equal(type.begin(), type.end(), form.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// UTC with milliseconds: 1500 ms after the epoch gives 1970-01-01T00:00:01.500Z.
std::string IsoTime(std::chrono::system_clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    time_t secs = time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
    return buf;
}

// The reason goes to the client as well as to the log. Headers added before the throw, such as
// Allow or Retry-After, stay in the reply.
void Refuse(ServerReply& res, const Refusal& r) {
    res.status = r.status;
    res.contentType = "text/plain";
    res.body = r.reason + "\n";
    res.error = r.reason;
}

void AnswerText(ServerReply& res, std::string text) {
    res.contentType = "text/plain";
    res.body = std::move(text);
}

}  // namespace

// Member order matters: limiter and verifier are built from config, so it comes before them, and
// http comes last so that it is destroyed first, while what its hooks use still exists. The
// metrics lambdas look up the clock and the verifier when called, not when built.
struct RankServer::Impl {
    RankStore& store;
    RankServerConfig config;
    RateLimiter limiter;
    RankdMetrics metrics{store, [this] { return config.clock(); }, [this] { return verifier.counters(); }};
    std::mutex logMutex;  // before the verifier, which logs until it ends
    ReplayVerifier verifier;
    std::unique_ptr<HttpFront> http;

    Impl(RankStore& s, RankServerConfig c)
        : store(s), config(std::move(c)), limiter(config.rateLimit), verifier(VerifierConfig(config)) {
        if (!config.clock)
            config.clock = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
        // Raises a smaller configured limit so that a record with its replay fits; a larger one is
        // kept.
        config.http.limits.bodyBytes = std::max(config.http.limits.bodyBytes, RECORD_WITH_REPLAY_MAX_BYTES);
    }

    // Requests waiting for their replay hold a --threads worker each: at most
    // half of those wait, so the others keep serving everything else.
    ReplayVerifierConfig VerifierConfig(const RankServerConfig& c) {
        // Called from the constructor's initialiser list, before the verifier exists. The log
        // lambda may capture this because config and logMutex are already built by then.
        ReplayVerifierConfig v = c.replays;
        // 8 threads allow 4 waiting requests; 1 thread still allows 1, since the half is raised to
        // at least 1.
        v.queueMax = std::min(v.queueMax, size_t(std::max(1, c.threads / 2)));
        if (!v.log)
            v.log = [this](nlohmann::json line) {
                line["t"] = IsoTime(std::chrono::system_clock::now());
                WriteLog(std::move(line));
            };
        return v;
    }

    // Health checks, and the ranks of a store that keeps them in memory.
    bool IsQuick(const ServerRequest& req) const {
        if (req.path == "/healthz") return true;
        // When ranks are not in memory, a rank request has to go to a backend and cannot count as
        // quick.
        if (!store.RanksInMemory()) return false;
        const std::string_view base = Wire::BASE_PATH;
        std::string_view path = req.path;
        if (path.substr(0, base.size()) != base) return false;
        path.remove_prefix(base.size());
        return path == Wire::SELECT_TODAY_RANK || path == Wire::SELECT_RANK_DISP_INFO;
    }

    ServerReply Handle(const ServerRequest& req) {
        ServerReply res;
        try {
            // Health and metrics are answered ahead of the limiter, so frequent probes are not
            // turned away with 429 and use up none of an address's allowance.
            if (req.path == "/healthz") {
                if (req.method != "GET" && req.method != "HEAD") {
                    res.headers.emplace_back("Allow", "GET");
                    throw Refusal{405, "healthz takes GET"};
                }
                AnswerText(res, "ok\n");
                return res;
            }
            if (req.path == "/metrics") {
                if (req.method != "GET" && req.method != "HEAD") {
                    res.headers.emplace_back("Allow", "GET");
                    throw Refusal{405, "metrics takes GET"};
                }
                if (!MayReadMetrics(req.client, config.metricsFrom))
                    throw Refusal{403, "metrics are for loopback and --metrics-from"};
                res.contentType = Metrics::CONTENT_TYPE;
                res.body = metrics.Render();
                return res;
            }
            double wait = 0;
            // Comes before the path check, so requests for unknown paths count against the address
            // too.
            if (!limiter.Allow(req.client, std::chrono::steady_clock::now(), &wait)) {
                // Whole seconds, rounded up and at least 1: a wait of 0.2 gives 1, and 2.3 gives
                // 3.
                res.headers.emplace_back("Retry-After", std::to_string(std::max(1, int(std::ceil(wait)))));
                metrics.RateLimited();
                throw Refusal{429, "too many requests from this address"};
            }
            const std::string_view base = Wire::BASE_PATH;
            std::string_view path = req.path;
            // After the base there must be a single name; a further slash is a 404.
            if (path.substr(0, base.size()) != base || path.find('/', base.size()) != std::string_view::npos)
                throw Refusal{404, "no such path"};
            const std::string script(path.substr(base.size()));
            if (req.method != "POST") {
                res.headers.emplace_back("Allow", "POST");
                throw Refusal{405, "scripts take POST"};
            }
            Serve(script, req, res);
        } catch (const Refusal& r) {
            Refuse(res, r);
        }
        return res;
    }

    void Serve(const std::string& script, const ServerRequest& req, ServerReply& res) {
        try {
            if (!IsServed(script)) throw Refusal{404, "no such script"};
            if (!IsFormType(req.Header("Content-Type")))
                throw Refusal{415, "the body must be " + std::string(Wire::FORM_CONTENT_TYPE)};
            auto decoded = Form::Decode(req.body);
            if (!decoded) throw Refusal{400, "malformed form body"};
            FormFields form(std::move(*decoded));

            if (script == Wire::INSERT_USER) return InsertUser(form, res);
            if (script == Wire::UPDATE_USER) return UpdateUser(form, res);
            if (script == Wire::SELECT_TODAY_RANK) return SelectTodayRank(form, res);
            if (script == Wire::INSERT_RECORD) return InsertRecord(form, res);
            if (script == Wire::SELECT_RANK_DISP_INFO) return SelectRankDispInfo(form, res);
            // Whatever IsServed accepts and no branch above takes ends here, so a script added to
            // SERVED_SCRIPTS needs its own branch.
            return InsertReport(form, res);
        } catch (const Refusal& r) {
            // Refusal does not derive from std::exception, so the handlers below would not catch
            // it.
            Refuse(res, r);
        } catch (const StoreError& e) {
            // The client gets a fixed line; the exception's own text goes to res.error and so to
            // the log.
            res.status = 503;
            AnswerText(res, "storage unavailable\n");
            res.error = std::string("storage: ") + e.what();
        } catch (const std::exception& e) {
            res.status = 500;
            AnswerText(res, "internal error\n");
            res.error = std::string("internal: ") + e.what();
        }
    }

    // A store write, timed until it is durable; failures are not commit times.
    template <class Write>
    auto Timed(std::string_view op, Write write) {
        auto start = std::chrono::steady_clock::now();
        auto observe = [&] {
            metrics.StoreWrite(
                op, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        // A void write has no result to hold while the time is taken. decltype only looks at the
        // type and does not run the write. If write throws, observe is skipped.
        if constexpr (std::is_void_v<decltype(write())>) {
            write();
            observe();
        } else {
            auto result = write();
            observe();
            return result;
        }
    }

    static bool IsServed(const std::string& script) {
        for (auto s : Wire::SERVED_SCRIPTS)
            if (script == s) return true;
        return false;
    }

    // The id of a write: the player must exist and the secret must be theirs.
    uint32_t Owner(const FormFields& form, ServerReply& res) {
        uint32_t id = form.Number("id");
        // Set before the checks, so the log names the id even when the request is refused.
        res.player = id;
        // Id 0 stands for no player and passes without a secret; each caller decides what that
        // means. UpdateUser refuses it, InsertRecord makes a new secret for it, and InsertReport
        // stores the report under 0.
        if (id == 0) return 0;
        auto stored = store.FindPlayer(id);
        if (!stored) throw Refusal{404, std::string(Wire::UNKNOWN_PLAYER)};
        const std::string* secret = form.Find(Wire::SECRET_FIELD);
        if (!secret) throw Refusal{403, std::string(Wire::MISSING_SECRET)};
        if (!SecretMatches(*secret, *stored)) throw Refusal{403, std::string(Wire::WRONG_SECRET)};
        return id;
    }

    // The id of a read. Reading ranks needs no secret, but one that comes
    // along must be the id's: a game whose id now names someone else must not
    // be shown that player's rank.
    uint32_t Reader(const FormFields& form, ServerReply& res) {
        // Without a secret the id goes to the store unchecked, so the store's reads have to cope
        // with 0 and with unknown ids.
        if (form.Find(Wire::SECRET_FIELD)) return Owner(form, res);
        uint32_t id = form.Number("id");
        res.player = id;
        return id;
    }

    static void AnswerId(ServerReply& res, uint32_t id) {
        AnswerText(res, Wire::ToDecimal(id));
        // For a new player the id is known only now; setting it here puts it in the log line.
        res.player = id;
    }

    void InsertUser(const FormFields& form, ServerReply& res) {
        std::string name = CleanName(form.Text("name"));
        std::string secret = NewSecret();
        // The store receives just the hash. The plain secret leaves in the reply header, added
        // after the write so that a failed write hands out none.
        uint32_t id = Timed("create_player",
                            [&] { return store.CreatePlayer(name, HashSecret(secret), config.clock()); });
        res.headers.emplace_back(std::string(Wire::SECRET_HEADER), secret);
        AnswerId(res, id);
    }

    void UpdateUser(const FormFields& form, ServerReply& res) {
        uint32_t id = Owner(form, res);
        if (id == 0) throw Refusal{400, "id 0 names no player"};
        std::string name = CleanName(form.Text("name"));
        Timed("rename_player", [&] { store.RenamePlayer(id, name); });
        AnswerText(res, "ok");
    }

    void InsertRecord(const FormFields& form, ServerReply& res) {
        NewRecord rec;
        rec.score = form.Number("score");
        rec.clearNum = form.Number("clearNum");
        rec.name = CleanName(form.Text("name"));
        // Comes after the cheap field checks, so a malformed record costs no store lookup.
        rec.playerId = Owner(form, res);
        // After the secret's check: only a real request costs a replay's play.
        ReplayVerifier::Judgement replay = verifier.Judge(form.Find(Wire::REPLAY_FIELD), rec.score);
        // 503 means the verifier was busy and the same record may be sent again; 422 means the
        // replay itself was turned down.
        if (!replay.store) throw Refusal{replay.busy ? 503 : 422, replay.reason};
        rec.verified = replay.verified;
        // Read after the replay's check, which may have waited, so the record carries the time it
        // is stored rather than the time it arrived.
        rec.at = config.clock();
        std::string secret;
        // A record from id 0 brings its own new secret: the hash travels in the same store call as
        // the record, and the plain text goes back in the header once that call has succeeded.
        if (rec.playerId == 0) {
            secret = NewSecret();
            rec.secretHash = HashSecret(secret);
        }
        uint32_t id = Timed("insert_record", [&] { return store.InsertRecord(rec); });
        if (!secret.empty()) res.headers.emplace_back(std::string(Wire::SECRET_HEADER), secret);
        AnswerId(res, id);
    }

    void InsertReport(const FormFields& form, ServerReply& res) {
        const std::string& text = form.Text("inputContent");
        // Counts bytes, not characters, and comes before the UTF-8 scan and the player lookup so
        // that an oversized report costs neither.
        if (text.size() > REPORT_MAX_BYTES) throw Refusal{413, "report longer than 4096 bytes"};
        if (!NameFilter::IsValidUtf8(text)) throw Refusal{400, "report is not UTF-8"};
        uint32_t id = Owner(form, res);
        Timed("insert_report", [&] { store.InsertReport(id, text, config.clock()); });
        AnswerText(res, "ok");
    }

    void SelectTodayRank(const FormFields& form, ServerReply& res) {
        uint32_t id = Reader(form, res);
        res.contentType = "application/json";
        res.body = ToJson(store.TodayRank(id, config.clock()));
    }

    void SelectRankDispInfo(const FormFields& form, ServerReply& res) {
        uint32_t id = Reader(form, res);
        // Parsed after Reader, so a wrong secret is reported ahead of a bad period.
        auto period = Wire::ParsePeriodCode(form.Text("period"));
        if (!period) throw Refusal{400, "period must be 10, 20 or 30"};
        res.contentType = "application/json";
        res.body = ToJson(store.RankList(id, *period, config.clock()));
    }

    void WriteLog(nlohmann::json line) {
        if (!config.log) return;
        // Logged text can hold client bytes that are not UTF-8; with the default handler dump
        // would throw on them, while replace puts U+FFFD in their place.
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // The text is built before the lock is taken; the lock then covers just the write and
        // flush, which keeps lines from different threads whole.
        std::lock_guard lock(logMutex);
        std::fwrite(text.data(), 1, text.size(), config.log);
        std::fflush(config.log);
    }

    void Log(const ServerRequest& req, const ServerReply& res, double ms) {
        if (!config.log) return;
        // Method and path are cut to 16 and 200 bytes, so a client cannot make log lines
        // arbitrarily long through them.
        nlohmann::json line = {{"t", IsoTime(std::chrono::system_clock::now())},
                               {"addr", req.client},
                               {"method", req.method.substr(0, 16)},
                               {"path", req.path.substr(0, 200)},
                               {"status", res.status},
                               {"ms", ms}};
        if (req.client != req.peer) line["via"] = req.peer;
        // A negative player means no id was read; 0 is a real value here and is logged.
        if (res.player >= 0) line["id"] = res.player;
        if (!res.error.empty()) line["error"] = res.error;
        WriteLog(std::move(line));
    }
};

RankServer::RankServer(RankStore& store, RankServerConfig config)
    : _impl(std::make_unique<Impl>(store, std::move(config))) {
    // The hooks keep this reference, which holds because Impl lives on the heap and stays put if
    // the unique_ptr is moved.
    Impl& s = *_impl;
    // Has to be set before the HttpFront is built from config.http below.
    s.config.http.workers = s.config.threads;
    HttpFront::Hooks hooks;
    hooks.handle = [&s](const ServerRequest& req) { return s.Handle(req); };
    hooks.quick = [&s](const ServerRequest& req) { return s.IsQuick(req); };
    hooks.answered = [&s](const ServerRequest& req, const ServerReply& res, double ms) {
        // The metrics take seconds and the log takes milliseconds.
        s.metrics.Request(req.path, res.status, ms / 1000);
        s.Log(req, res, ms);
    };
    // There is no request to count here, so a dropped connection leaves a log line but no request
    // metric.
    hooks.dropped = [&s](const std::string& addr, const std::string& why) {
        s.WriteLog({{"t", IsoTime(std::chrono::system_clock::now())}, {"addr", addr}, {"error", why}});
    };
    s.http = std::make_unique<HttpFront>(s.config.http, std::move(hooks));
}

RankServer::~RankServer() {
    // Stops the front while every member its hooks use is still alive.
    Stop();
}

// Goes straight to the handler: the answered hook is not involved, so such calls add no request
// metric and no access log line.
ServerReply RankServer::Handle(const ServerRequest& request) {
    return _impl->Handle(request);
}

int RankServer::Bind(const std::string& host, int port) {
    std::string error;
    int bound = _impl->http->Bind(host, port, error);
    // A result of 0 means failure, with the cause in the log.
    if (!bound) _impl->WriteLog({{"error", error}});
    return bound;
}

bool RankServer::Run() {
    std::string error;
    bool ok = _impl->http->Run(error);
    if (!ok) _impl->WriteLog({{"error", error}});
    return ok;
}
void RankServer::Stop() {
    // The destructor calls this as well, so it runs a second time after an explicit Stop.
    _impl->http->Stop();
}
bool RankServer::IsRunning() const {
    return _impl->http->IsRunning();
}
bool RankServer::ReloadTls() {
    std::string error;
    bool ok = _impl->http->ReloadTls(error);
    // Both outcomes are logged, since the caller gets only a bool and not the error text.
    _impl->WriteLog(ok ? nlohmann::json{{"t", IsoTime(std::chrono::system_clock::now())}, {"tls", "reloaded"}}
                       : nlohmann::json{{"t", IsoTime(std::chrono::system_clock::now())}, {"error", error}});
    return ok;
}

ReplayVerifier::Counters RankServer::ReplayCounters() const {
    return _impl->verifier.counters();
}
