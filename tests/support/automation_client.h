#pragma once
// The real `orchard` binary under --automation, with a private data
// directory: one JSON command out, one JSON answer back. Shared by the
// end-to-end tests so each reads as the player's steps.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/subprocess.h"
#include "support/temp_dir.h"

class AutomationClient {
public:
    using json = nlohmann::json;

    // Starts `orchard --headless --automation --data-dir <dir>` plus `args`;
    // `dataDir` empty: a fresh private one.
    bool Start(const std::vector<std::string>& args, const std::string& dataDir = "") {
        _dir = dataDir.empty() ? _own.path().string() : dataDir;
        // The child inherits it (see adNetwork).
        setenv("ORCHARD_AD_NETWORK", adNetwork.c_str(), 1);
        std::vector<std::string> all = {ORCHARD_BINARY, "--headless", "--automation", "--data-dir", _dir};
        // Without a server of its own a test talks to a closed loopback port, never
        // to whatever runs on the default one.
        if (std::find(args.begin(), args.end(), "--server") == args.end())
            all.insert(all.end(), {"--server", "http://127.0.0.1:9"});
        all.insert(all.end(), args.begin(), args.end());
        return _process.Start(all);
    }
    const std::string& dataDir() const { return _dir; }

    // The simulated ad network's settings for the next Start. By default no
    // interstitial ever loads, so rounds played in a row meet no full-screen
    // ad over the end dialog; the ads' own tests set "" (everything fills).
    std::string adNetwork = "fail_load=interstitial";

    // Sends one raw line and returns its parsed answer.
    json AskLine(const std::string& line) {
        EXPECT_TRUE(_process.WriteLine(line)) << line;
        std::string answer;
        EXPECT_TRUE(_process.ReadLine(answer)) << "no answer to " << line;
        json j = json::parse(answer, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << answer;
        return j;
    }
    json Ask(const json& cmd) { return AskLine(cmd.dump()); }
    // Sends a command without waiting for its answer.
    bool Send(const json& cmd) { return _process.WriteLine(cmd.dump()); }

    json Frames(int n) { return Ask({{"cmd", "frames"}, {"n", n}}); }
    json Get(const std::string& name) { return Ask({{"cmd", "get"}, {"name", name}}); }
    bool Active(const std::string& name) {
        json a = Get(name);
        return a["ok"] == true && a["active"] == true;
    }
    // The label's text on the object, or "" when it has none.
    std::string Text(const std::string& name) {
        json a = Get(name);
        return a.value("text", json()).is_string() ? a["text"].get<std::string>() : "";
    }
    json Click(const std::string& name) {
        json a = Ask({{"cmd", "click"}, {"name", name}});
        EXPECT_TRUE(a["ok"]) << name << ": " << a;
        return a;
    }
    void Touch(const char* phase, float x, float y) {
        Ask({{"cmd", "touch"}, {"phase", phase}, {"x", x}, {"y", y}});
    }
    // A person's drop: press over the touch area at (pressX, y), slide to x,
    // let go, and wait for the piece to land.
    void Drop(float pressX, float x, float y, int settleFrames = 45) {
        Touch("down", pressX, y);
        Frames(1);
        Touch("move", x, y - 5);
        Frames(2);
        Touch("up", x, y - 5);
        Frames(settleFrames);
    }
    // The game opens on the home screen: lets its start-up run, then presses
    // start and waits for the round's first piece.
    void StartRound() {
        Frames(3);
        Click("buttonHomeStart");
        Frames(2);
    }
    // Drops pieces at the middle of the play field until the round ends
    // (starting one from the home screen when it is shown) and its result
    // takes taps; returns the round's score, or -1 when it never ended.
    long PlayOneRound() {
        if (Active("MenuDisplayMng")) StartRound();
        for (int drop = 0; drop < 3000; ++drop) {
            Touch("down", 540, 1500);
            Frames(1);
            Touch("up", 540, 1500);
            Frames(15);
            if (LogHas("CommonDataMng.Instance.ClearNum: ")) {
                Frames(RESULT_TAKES_TAPS_FRAMES);
                return std::stol(Text("textScore"));
            }
        }
        return -1;
    }
    // Drops pieces until the round ends (starting one from the home screen
    // when it is shown), and stops in the frame its result dialog opens.
    bool PlayUntilTheResultOpens() {
        if (Active("MenuDisplayMng")) StartRound();
        ForgetLog();
        for (int drop = 0; drop < 3000; ++drop) {
            Touch("down", 540, 1500);
            Frames(1);
            Touch("up", 540, 1500);
            for (int frame = 0; frame < 15; ++frame) {
                Frames(1);
                if (LogHas("GameEndDialogMng InitDialog start")) return true;
            }
        }
        return false;
    }
    // The result dialog ignores taps for its first 0.6 s.
    static constexpr int RESULT_TAKES_TAPS_FRAMES = 20;
    void Key(const char* key) { Ask({{"cmd", "key"}, {"key", key}}); }
    // Debug log lines since the last call.
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        json log = Ask({{"cmd", "log"}});
        for (const json& l : log["lines"]) lines.push_back(l.get<std::string>());
        _seen.insert(_seen.end(), lines.begin(), lines.end());
        return lines;
    }
    // Whether any log line since the start, taken by Log or not yet, has `part`;
    // ForgetLog starts again from now.
    bool SeenInLog(const std::string& part) {
        Log();
        for (const std::string& l : _seen)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    void ForgetLog() {
        Log();
        _seen.clear();
    }
    bool LogHas(const std::string& part) {
        for (const std::string& l : Log())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // The scene tree's roots.
    json Tree() { return Ask({{"cmd", "tree"}})["tree"]; }
    int CountActive(const std::string& name) {
        int n = 0;
        std::function<void(const json&)> walk = [&](const json& o) {
            if (o["name"] == name && o["active"] == true) ++n;
            for (const json& c : o["children"]) walk(c);
        };
        for (const json& r : Tree()) walk(r);
        return n;
    }
    // The pieces on the play field: the children of its piece parent.
    json Pieces() {
        for (const json& r : Tree())
            if (r["name"] == "Object2DMng")
                for (const json& c : r["children"])
                    if (c["name"] == "fruitsRoot") return c["children"];
        ADD_FAILURE() << "no piece parent";
        return json::array();
    }

    // Ends the game and returns its exit code.
    int Quit() {
        Ask({{"cmd", "quit"}});
        return _process.Wait();
    }
    void CloseInput() { _process.CloseInput(); }
    void Signal(int sig) { _process.Signal(sig); }
    void Kill() { _process.Kill(); }
    int Wait() { return _process.Wait(); }

private:
    TempDir _own{"orchard-e2e"};
    std::string _dir;
    Subprocess _process;
    std::vector<std::string> _seen;
};
