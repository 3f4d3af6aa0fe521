#pragma once
// Replays of the game's own rounds, played headless by the real `orchard`
// binary (pieces dropped in one column until the pile reaches the line), with
// the scores `orchard --verify` gives them. Made once per test process.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct GameReplay {
    uint64_t seed = 0;
    std::vector<uint8_t> file;
    uint32_t score = 0;
};

inline GameReplay PlayGameRound(const TempDir& dir, uint64_t seed) {
    GameReplay r{seed, {}, 0};
    std::string data = dir / ("game" + std::to_string(seed));
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + ORCHARD_BINARY +
                      " --headless --automation --offline --seed " + std::to_string(seed) + " --data-dir '" +
                      data + "' <'" + (dir / "round.jsonl") + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return r;
    std::string replay = data + "/replays/round-000001.orpl";
    std::ifstream in(replay, std::ios::binary);
    r.file.assign(std::istreambuf_iterator<char>(in), {});
    std::string verdict;
    if (FILE* p = popen((std::string(ORCHARD_BINARY) + " --verify '" + replay + "'").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) verdict += buf;
        pclose(p);
    }
    size_t at = verdict.find("\"score\":");
    if (verdict.find("\"ok\":true") != std::string::npos && at != std::string::npos)
        r.score = uint32_t(std::stoul(verdict.substr(at + 8)));
    return r;
}

// Three rounds of different seeds, so of different scores; an empty file
// when the game did not play.
inline const std::vector<GameReplay>& GameReplays() {
    static const std::vector<GameReplay> replays = [] {
        TempDir dir("orchard-replays");
        {
            std::ofstream script(dir / "round.jsonl");
            script << R"({"cmd":"frames","n":3})"
                      "\n"
                      R"({"cmd":"click","name":"buttonHomeStart"})"
                      "\n"
                   << R"({"cmd":"frames","n":3})"
                      "\n";
            for (int i = 0; i < 600; ++i)  // some 500 drops fill the box to its line
                script << R"({"cmd":"touch","phase":"down","x":540,"y":1200})"
                          "\n"
                       << R"({"cmd":"frames","n":1})"
                          "\n"
                       << R"({"cmd":"touch","phase":"up","x":540,"y":1200})"
                          "\n"
                       << R"({"cmd":"frames","n":12})"
                          "\n";
            script << R"({"cmd":"quit"})"
                      "\n";
        }
        std::vector<std::future<GameReplay>> rounds;
        for (uint64_t seed : {3, 4, 5})
            rounds.push_back(std::async(std::launch::async, PlayGameRound, std::cref(dir), seed));
        std::vector<GameReplay> all;
        for (auto& r : rounds) all.push_back(r.get());
        return all;
    }();
    return replays;
}
