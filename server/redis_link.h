#pragma once
// A small pool of hiredis connections to one Redis. Commands go as argument
// vectors (never formatted into a command line), so no value can change a
// command. A failure drops the connection and throws StoreError.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

// A reply, flattened: integers, strings (bulk or status), nil, or an array.
struct RedisReply {
    enum class Kind { Nil, Integer, String, Array } kind = Kind::Nil;
    int64_t integer = 0;
    std::string text;
    std::vector<RedisReply> items;
};

class RedisLink {
public:
    explicit RedisLink(const std::string& url);  // redis://[:password@]host[:port][/db]
    ~RedisLink();

    RedisReply Command(const std::vector<std::string>& args);
    // Sends all, then reads every reply: one round trip for many commands.
    std::vector<RedisReply> Pipeline(const std::vector<std::vector<std::string>>& commands);

private:
    struct Connection;
    std::unique_ptr<Connection> Take();
    void Give(std::unique_ptr<Connection> c);

    std::string _host, _password;
    int _port = 6379, _db = 0;
    std::mutex _mutex;
    std::vector<std::unique_ptr<Connection>> _idle;
};
