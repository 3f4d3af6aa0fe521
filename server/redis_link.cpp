/*
 * Sends commands to Redis over pooled hiredis connections and turns the replies into plain values.
 * Pipeline does the work, and Command is a pipeline of one: it gets a connection from Take, queues
 * the commands with Append, reads a reply for each with ReadOne and hands the connection back
 * through Give. The mutex guards only the idle list, so threads run commands at the same time,
 * each on its own connection.
 */
#include "redis_link.h"

#include <hiredis/hiredis.h>

#include "protocol/wire.h"
#include "rank_store.h"

struct RedisLink::Connection {
    redisContext* ctx = nullptr;
    ~Connection() {
        if (ctx) redisFree(ctx);
    }
};

namespace {

RedisReply Flatten(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            out.kind = RedisReply::Kind::String;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::Array;
            for (size_t i = 0; i < r->elements; ++i) out.items.push_back(Flatten(r->element[i]));
            break;
        case REDIS_REPLY_ERROR:
            // An error reply becomes an exception, even inside an array. The context's err stays
            // 0, which is how Pipeline tells a refused command from a broken connection.
            throw StoreError("redis: " + std::string(r->str, r->len));
        default:
            break;
    }
    return out;
}

void Append(redisContext* ctx, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    redisAppendCommandArgv(ctx, int(argv.size()), argv.data(), lens.data());
}

RedisReply ReadOne(redisContext* ctx) {
    void* raw = nullptr;
    if (redisGetReply(ctx, &raw) != REDIS_OK || !raw)
        throw StoreError(std::string("redis: ") + (ctx->errstr[0] ? ctx->errstr : "no reply"));
    std::unique_ptr<redisReply, void (*)(void*)> reply(static_cast<redisReply*>(raw), freeReplyObject);
    return Flatten(reply.get());
}

}  // namespace

RedisLink::RedisLink(const std::string& url) {
    std::string rest = url.substr(url.find("://") + 3);
    if (size_t at = rest.rfind('@'); at != std::string::npos) {
        std::string auth = rest.substr(0, at);
        _password = auth.substr(auth.find(':') == std::string::npos ? 0 : auth.find(':') + 1);
        rest = rest.substr(at + 1);
    }
    if (size_t slash = rest.find('/'); slash != std::string::npos) {
        auto db = Wire::ParseId(rest.substr(slash + 1));
        if (!db) throw StoreError("redis url: bad database number");
        _db = int(*db);
        rest = rest.substr(0, slash);
    }
    if (size_t colon = rest.rfind(':'); colon != std::string::npos) {
        auto port = Wire::ParseId(rest.substr(colon + 1));
        if (!port || *port > 65535) throw StoreError("redis url: bad port");
        _port = int(*port);
        rest = rest.substr(0, colon);
    }
    _host = rest.empty() ? "127.0.0.1" : rest;
    Give(Take());  // fail at start, not at the first request
}

RedisLink::~RedisLink() = default;

std::unique_ptr<RedisLink::Connection> RedisLink::Take() {
    {
        std::lock_guard lock(_mutex);
        if (!_idle.empty()) {
            auto c = std::move(_idle.back());
            _idle.pop_back();
            return c;
        }
    }
    // Connecting happens outside the lock, so a slow server holds up nobody who is returning or
    // taking an idle connection.
    auto c = std::make_unique<Connection>();
    timeval timeout{2, 0};
    c->ctx = redisConnectWithTimeout(_host.c_str(), _port, timeout);
    if (!c->ctx || c->ctx->err)
        throw StoreError("redis: cannot connect to " + _host + ":" + std::to_string(_port) +
                         (c->ctx ? std::string(": ") + c->ctx->errstr : ""));
    redisSetTimeout(c->ctx, timeval{5, 0});
    // AUTH goes before SELECT because a server with a password refuses other commands until then.
    // If either fails, the exception destroys `c`, which closes the connection.
    if (!_password.empty()) {
        Append(c->ctx, {"AUTH", _password});
        ReadOne(c->ctx);
    }
    if (_db != 0) {
        Append(c->ctx, {"SELECT", std::to_string(_db)});
        ReadOne(c->ctx);
    }
    return c;
}

void RedisLink::Give(std::unique_ptr<Connection> c) {
    std::lock_guard lock(_mutex);
    _idle.push_back(std::move(c));
}

RedisReply RedisLink::Command(const std::vector<std::string>& args) {
    return Pipeline({args}).front();
}

std::vector<RedisReply> RedisLink::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    auto c = Take();
    for (const auto& args : commands) Append(c->ctx, args);
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    std::exception_ptr error;
    // Every reply is read even after a refused command, since one left unread would be taken for
    // the answer to the connection's next command. The first error is kept and thrown once the
    // connection is back in the pool.
    for (size_t i = 0; i < commands.size(); ++i) {
        try {
            replies.push_back(ReadOne(c->ctx));
        } catch (const StoreError&) {
            if (c->ctx->err) throw;  // the connection is broken: it is dropped with `c`
            if (!error) error = std::current_exception();
            replies.emplace_back();
        }
    }
    Give(std::move(c));
    if (error) std::rethrow_exception(error);
    return replies;
}
