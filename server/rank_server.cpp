#include "rank_server.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>

#include "protocol/name_filter.h"
#include "rate_limiter.h"
#include "secret.h"

namespace {

// A refused request: its status and the one line the answer carries.
struct Refusal {
    int status;
    std::string reason;
};

// What the log line of the request being served on this thread says.
struct RequestNote {
    std::chrono::steady_clock::time_point start;
    bool started = false;
    int64_t player = -1;
    std::string error;
};
thread_local RequestNote note;

class FormFields {
public:
    explicit FormFields(Form::Fields fields) : _fields(std::move(fields)) {
        for (size_t i = 0; i < _fields.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (_fields[i].first == _fields[j].first)
                    throw Refusal{400, "field " + Printable(_fields[i].first) + " given twice"};
    }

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
    return NameFilter::Apply(kept);
}

// The reason line for refusals that the HTTP library makes itself.
std::string LibraryRefusal(int status) {
    switch (status) {
        case 400:
            return "malformed request";
        case 404:
            return "no such path";
        case 413:
            return "request body too large";
        case 414:
            return "request line too long";
        case 431:
            return "request headers too large";
        default:
            return "request refused (" + std::to_string(status) + ")";
    }
}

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

}  // namespace

struct RankServer::Impl {
    RankStore& store;
    RankServerConfig config;
    RateLimiter limiter;
    ReplayVerifier verifier;
    httplib::Server http;
    std::mutex logMutex;

    Impl(RankStore& s, RankServerConfig c)
        : store(s), config(std::move(c)), limiter(config.rateLimit), verifier(config.replays) {
        if (!config.clock)
            config.clock = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
        int threads = config.threads;
        http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
        http.set_tcp_nodelay(true);
        http.set_keep_alive_max_count(1000);
        http.set_payload_max_length(BODY_MAX_BYTES);
        http.set_read_timeout(5, 0);
        http.set_write_timeout(5, 0);

        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            note = RequestNote{std::chrono::steady_clock::now(), true, -1, {}};
            // The library bounds each header line (8 KB) but not their number.
            if (req.headers.size() > HEADERS_MAX) {
                Refuse(res, {431, "too many request headers"});
                return httplib::Server::HandlerResponse::Handled;
            }
            if (req.path == "/healthz") return httplib::Server::HandlerResponse::Unhandled;
            if (!limiter.Allow(req.remote_addr, std::chrono::steady_clock::now())) {
                Refuse(res, {429, "too many requests from this address"});
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            std::string reason = LibraryRefusal(res.status);
            if (note.error.empty()) note.error = reason;
            res.set_content(reason + "\n", "text/plain");
        });
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) { Log(req, res); });

        http.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok\n", "text/plain");
        });
        const std::string scripts = std::string(Wire::BASE_PATH) + "([^/]*)";
        // The library caps form bodies at 8 KB by itself, too little for a 4 KB
        // report in escaped UTF-8; reading the body here sets our own bound.
        http.Post(scripts, [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& read) {
            std::string body;
            bool fits = read([&](const char* data, size_t len) {
                body.append(data, len);
                return body.size() <= BODY_MAX_BYTES;
            });
            if (!fits) return Refuse(res, {413, "request body too large"});
            Serve(req, body, res);
        });
        auto wrongMethod = [](const httplib::Request&, httplib::Response& res) {
            Refuse(res, {405, "scripts take POST"});
            res.set_header("Allow", "POST");
        };
        http.Get(scripts, wrongMethod);
        http.Put(scripts, wrongMethod);
        http.Delete(scripts, wrongMethod);
        http.Patch(scripts, wrongMethod);
        http.Options(scripts, wrongMethod);
    }

    static void Refuse(httplib::Response& res, const Refusal& r) {
        res.status = r.status;
        res.set_content(r.reason + "\n", "text/plain");
        note.error = r.reason;
    }

    void Serve(const httplib::Request& req, const std::string& body, httplib::Response& res) {
        try {
            const std::string script = req.matches[1];
            if (!IsServed(script)) throw Refusal{404, "no such script"};
            const std::string type = req.get_header_value("Content-Type");
            if (type.substr(0, Wire::FORM_CONTENT_TYPE.size()) != Wire::FORM_CONTENT_TYPE)
                throw Refusal{415, "the body must be " + std::string(Wire::FORM_CONTENT_TYPE)};
            auto decoded = Form::Decode(body);
            if (!decoded) throw Refusal{400, "malformed form body"};
            FormFields form(std::move(*decoded));

            if (script == Wire::INSERT_USER) return InsertUser(form, res);
            if (script == Wire::UPDATE_USER) return UpdateUser(form, res);
            if (script == Wire::SELECT_TODAY_RANK) return SelectTodayRank(form, res);
            if (script == Wire::INSERT_RECORD) return InsertRecord(form, res);
            if (script == Wire::SELECT_RANK_DISP_INFO) return SelectRankDispInfo(form, res);
            return InsertReport(form, res);
        } catch (const Refusal& r) {
            Refuse(res, r);
        } catch (const StoreError& e) {
            res.status = 503;
            res.set_content("storage unavailable\n", "text/plain");
            note.error = std::string("storage: ") + e.what();
        } catch (const std::exception& e) {
            // Without this the library would answer 500 with e.what() in a header.
            res.status = 500;
            res.set_content("internal error\n", "text/plain");
            note.error = std::string("internal: ") + e.what();
        }
    }

    static bool IsServed(const std::string& script) {
        for (auto s : {Wire::INSERT_USER, Wire::UPDATE_USER, Wire::SELECT_TODAY_RANK, Wire::INSERT_RECORD,
                       Wire::SELECT_RANK_DISP_INFO, Wire::INSERT_REPORT})
            if (script == s) return true;
        return false;
    }

    // The id of a write: the player must exist and the secret must be theirs.
    uint32_t Owner(const FormFields& form) {
        uint32_t id = form.Number("id");
        note.player = id;
        if (id == 0) return 0;
        auto stored = store.FindPlayer(id);
        if (!stored) throw Refusal{404, "no player with this id"};
        const std::string* secret = form.Find(Wire::SECRET_FIELD);
        if (!secret) throw Refusal{403, "missing secret"};
        if (!SecretMatches(*secret, *stored)) throw Refusal{403, "wrong secret"};
        return id;
    }

    static void AnswerId(httplib::Response& res, uint32_t id) {
        res.set_content(Wire::ToDecimal(id), "text/plain");
        note.player = id;
    }

    void InsertUser(const FormFields& form, httplib::Response& res) {
        std::string name = CleanName(form.Text("name"));
        std::string secret = NewSecret();
        uint32_t id = store.CreatePlayer(name, HashSecret(secret), config.clock());
        res.set_header(std::string(Wire::SECRET_HEADER), secret);
        AnswerId(res, id);
    }

    void UpdateUser(const FormFields& form, httplib::Response& res) {
        uint32_t id = Owner(form);
        if (id == 0) throw Refusal{400, "id 0 names no player"};
        store.RenamePlayer(id, CleanName(form.Text("name")));
        res.set_content("ok", "text/plain");
    }

    void InsertRecord(const FormFields& form, httplib::Response& res) {
        NewRecord rec;
        rec.score = form.Number("score");
        rec.clearNum = form.Number("clearNum");
        rec.name = CleanName(form.Text("name"));
        rec.playerId = Owner(form);
        // After the secret's check: only a real request costs a replay's play.
        ReplayVerifier::Judgement replay = verifier.Judge(form.Find(Wire::REPLAY_FIELD), rec.score);
        if (!replay.store) throw Refusal{422, replay.reason};
        rec.verified = replay.verified;
        rec.at = config.clock();
        std::string secret;
        if (rec.playerId == 0) {
            secret = NewSecret();
            rec.secretHash = HashSecret(secret);
        }
        uint32_t id = store.InsertRecord(rec);
        if (!secret.empty()) res.set_header(std::string(Wire::SECRET_HEADER), secret);
        AnswerId(res, id);
    }

    void InsertReport(const FormFields& form, httplib::Response& res) {
        const std::string& text = form.Text("inputContent");
        if (text.size() > REPORT_MAX_BYTES) throw Refusal{413, "report longer than 4096 bytes"};
        if (!NameFilter::IsValidUtf8(text)) throw Refusal{400, "report is not UTF-8"};
        uint32_t id = Owner(form);
        store.InsertReport(id, text, config.clock());
        res.set_content("ok", "text/plain");
    }

    void SelectTodayRank(const FormFields& form, httplib::Response& res) {
        uint32_t id = form.Number("id");
        note.player = id;
        res.set_content(ToJson(store.TodayRank(id, config.clock())), "application/json");
    }

    void SelectRankDispInfo(const FormFields& form, httplib::Response& res) {
        uint32_t id = form.Number("id");
        note.player = id;
        auto period = Wire::ParsePeriodCode(form.Text("period"));
        if (!period) throw Refusal{400, "period must be 10, 20 or 30"};
        res.set_content(ToJson(store.RankList(id, *period, config.clock())), "application/json");
    }

    void Log(const httplib::Request& req, const httplib::Response& res) {
        if (!config.log) return;
        nlohmann::json line = {{"t", IsoTime(std::chrono::system_clock::now())},
                               {"addr", req.remote_addr},
                               {"method", req.method},
                               {"path", req.path.substr(0, 200)},
                               {"status", res.status}};
        if (note.started) {
            line["ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - note.start)
                    .count();
            if (note.player >= 0) line["id"] = note.player;
            if (!note.error.empty()) line["error"] = note.error;
        }
        note = RequestNote{};
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        std::lock_guard lock(logMutex);
        std::fwrite(text.data(), 1, text.size(), config.log);
        std::fflush(config.log);
    }
};

RankServer::RankServer(RankStore& store, RankServerConfig config)
    : _impl(std::make_unique<Impl>(store, std::move(config))) {}
RankServer::~RankServer() {
    Stop();
}

int RankServer::Bind(const std::string& host, int port) {
    if (port == 0) {
        int p = _impl->http.bind_to_any_port(host);
        return p > 0 ? p : 0;
    }
    return _impl->http.bind_to_port(host, port) ? port : 0;
}

bool RankServer::Run() {
    return _impl->http.listen_after_bind();
}
void RankServer::Stop() {
    _impl->http.stop();
}
bool RankServer::IsRunning() const {
    return _impl->http.is_running();
}

ReplayVerifier::Counters RankServer::ReplayCounters() const {
    return _impl->verifier.counters();
}
