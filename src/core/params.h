#pragma once
// Small value records that screens and dialogs hand each other. Plain values,
// copied on assignment. Several are kept only as declarations of the formats
// the game carries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/consts.h"
#include "platform/scene/scene.h"

struct SingleRecord {
    int32_t latestClearTime = 0;
    int32_t lastClearTime = 0;
    int32_t clearTimes = 0;
};

struct ComRecord {
    int32_t winTime = 0;
    int32_t loseTime = 0;
};

struct ModeSelectDialogParam {};

struct GameStartDialogParam {
    uint16_t stageNo = 0;
    TemplateRef stageTemplate;
    std::string levelStr;
    bool isFromSelectStage = false;
    Consts::DisplayType mainDisplay = Consts::DisplayType::Menu;
};

struct GameClearDialogParam {
    Consts::SingleMode singleMode = Consts::SingleMode::Endless;
    int32_t targetLevel = 0;
};

// What the stage hands the game end dialog: the round's score; the rank
// fields are filled by the dialog itself from the server.
struct GameEndDialogParam {
    uint32_t score = 0;
    uint32_t myRank = 0;
    uint32_t totalPeople = 0;
    std::shared_ptr<const std::vector<uint8_t>> replay = nullptr;  // the round's replay file; null when none
};

struct GameOverDialogParam {
    int32_t targetLevel = 0;
};

struct GameEndOnlineDialogParam {
    int32_t myRate = 0;
    int32_t totalWin = 0;
    int32_t totalLose = 0;
    int32_t winningStreak = 0;
};

struct GameClearComDialogParam {
    uint8_t userGetCardNum = 0;
    uint8_t comGetCardNum = 0;
    uint8_t userWinTimes = 0;
    uint8_t comWinTimes = 0;
};

struct PauseDalogParam {};

struct StageDisplayParam {
    Consts::StandSize standSize = Consts::StandSize::Normal;
};

struct ItemInfo {
    uint8_t level = 0;
};

struct ItemConstInfo {
    std::string itemNameKey;
    uint8_t maxLevel = 0;
    uint8_t initCost = 0;
    std::vector<float> availableTimes;
};
