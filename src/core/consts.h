#pragma once
// The game's fixed names and numbers: store keys, language codes, clip names,
// localisation keys, gameplay and advertising numbers, and the enumerations
// that every layer passes around.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/scene/math.h"

struct Consts {
    Consts() = delete;

    // Keys of the preferences store.
    static constexpr std::string_view SAVE_SETTING_BGM_MUTE = "save_setting_bgm_mute";
    static constexpr std::string_view SAVE_SETTING_SE_MUTE = "save_setting_se_mute";
    static constexpr std::string_view SAVE_SETTING_BGM_VOLUME = "save_setting_bgm_volume";
    static constexpr std::string_view SAVE_SETTING_BGM_VOLUME_PRE_MUTE = "save_setting_bgm_volume_pre_mute";
    static constexpr std::string_view SAVE_SETTING_SE_VOLUME = "save_setting_se_volume";
    static constexpr std::string_view SAVE_SETTING_SE_VOLUME_PRE_MUTE = "save_setting_se_volume_pre_mute";
    static constexpr std::string_view SAVE_LANGUAGE = "save_language";
    static constexpr std::string_view SAVE_SETTING_INFO = "save_setting_info";
    static constexpr std::string_view SAVE_UNLOCK_INFO = "save_unlock_info";
    static constexpr std::string_view SAVE_AVATAR_INFO = "save_avatar_info";
    static constexpr std::string_view SAVE_ADS_INFO = "save_ads_info";
    static constexpr std::string_view SAVE_USER_ID = "save_user_id";
    static constexpr std::string_view SAVE_USER_NAME = "save_user_name";
    // The ranking server's secret for the held id: sent with every request that names the id, never logged.
    static constexpr std::string_view SAVE_USER_SECRET = "save_user_secret";
    static constexpr std::string_view SAVE_GAME_MODE = "save_game_mode";
    static constexpr std::string_view SAVE_BEST_SCORE = "save_best_score";
    static constexpr std::string_view SAVE_MY_RECORD_LIST = "save_my_record_list";
    static constexpr std::string_view SAVE_LAST_WATCH_ADS_TIME = "save_last_watch_ads_time";
    static constexpr std::string_view SAVE_CHANGE_BLOCK_NUM_INFO = "save_change_block_num_info";
    static constexpr std::string_view SAVE_SINGLE_MODE_RECORD = "save_single_mode_record";
    // Ours: the avatar the player chose on the home screen (a FruitsType name)
    // and the vibration switch of the settings dialog.
    static constexpr std::string_view SAVE_SELECTED_AVATAR = "save_selected_avatar";
    static constexpr std::string_view SAVE_SETTING_VIBRATION = "save_setting_vibration";
    // Set once the player has dropped a first piece: the first-round hint is not shown again.
    static constexpr std::string_view SAVE_FIRST_DROP_DONE = "save_first_drop_done";

    // Scene names and fixed texts.
    static constexpr std::string_view SAFE_AREA_PANEL = "SafeAreaPanelFront";
    static constexpr std::string_view NO_NAME = "No Name";
    static constexpr std::string_view TAG_BLOCK = "Block";
    static constexpr std::string_view LAYER_BLOCK = "Block";
    static constexpr std::string_view LAYER_UI = "UI";

    // Language codes: the twenty languages of the language dialog.
    static constexpr std::string_view LANGUAGE_ENGLISH = "en";
    static constexpr std::string_view LANGUAGE_RUSSIAN = "ru";
    static constexpr std::string_view LANGUAGE_CHINESE_SIMPLIFIED = "zh-Hans";
    static constexpr std::string_view LANGUAGE_CHINESE_TRADITIONAL = "zh-Hant";
    static constexpr std::string_view LANGUAGE_PORTUGUESE = "pt";
    static constexpr std::string_view LANGUAGE_SPANISH = "es";
    static constexpr std::string_view LANGUAGE_GERMAN = "de";
    static constexpr std::string_view LANGUAGE_FRENCH = "fr";
    static constexpr std::string_view LANGUAGE_ITALIAN = "it";
    static constexpr std::string_view LANGUAGE_POLISH = "pl";
    static constexpr std::string_view LANGUAGE_THAI = "th";
    static constexpr std::string_view LANGUAGE_VIETNAMESE = "vi";
    static constexpr std::string_view LANGUAGE_INDONESIAN = "id";
    static constexpr std::string_view LANGUAGE_JAPANESE = "ja";
    static constexpr std::string_view LANGUAGE_KOREAN = "ko";
    static constexpr std::string_view LANGUAGE_SWEDISH = "sv";
    static constexpr std::string_view LANGUAGE_NORWEGIAN = "no";
    static constexpr std::string_view LANGUAGE_FINNISH = "fi";
    static constexpr std::string_view LANGUAGE_DUTCH = "nl";
    static constexpr std::string_view LANGUAGE_TURKISH = "tr";

    // Paths of the web pages on the web host (a setting of the settings dialog).
    static constexpr std::string_view PRIVACY_POLICY_WEB_SITE_URL = "/privacy-policy/";
    static constexpr std::string_view TERMS_OF_SERVICE_WEB_SITE_URL = "/terms-of-service/";

    // Names under which music and effects are registered.
    static constexpr std::string_view BGM_MENU = "Menu";
    static constexpr std::string_view BGM_STAGE = "Stage";
    static constexpr std::string_view SE_BUTTON_CLICK = "ButtonClick";
    static constexpr std::string_view SE_GAME_START = "GameStart";
    static constexpr std::string_view SE_GAME_CLEAR = "GameClear";
    static constexpr std::string_view SE_GAME_OVER = "GameOver";
    static constexpr std::string_view SE_SPAWN_BLOCK = "SpawnBlock";
    static constexpr std::string_view SE_TOUCH_BLOCK = "TouchBlock";
    static constexpr std::string_view SE_ITEM_GET = "ItemGet";
    static constexpr std::string_view SE_EVOLUTION = "Evlolution";
    static constexpr std::string_view SE_RELEASE_BLOCK = "ReleaseBlock";
    // Layers under "Evlolution" for the large kinds, and the new best score.
    static constexpr std::string_view SE_MERGE_BIG = "MergeBig";
    static constexpr std::string_view SE_MERGE_HUGE = "MergeHuge";
    static constexpr std::string_view SE_NEW_BEST = "NewBest";
    // Rising layers over "Evlolution" for a chain's second, third, fourth and
    // later links.
    static constexpr std::string_view SE_MERGE_CHAIN[] = {"MergeChain2", "MergeChain3", "MergeChain4",
                                                          "MergeChain5"};
    static constexpr int MERGE_CHAIN_LAYERS = int(std::size(SE_MERGE_CHAIN));
    // The layer of link `link` (2 and up); longer chains keep the highest.
    static constexpr std::string_view MergeChainLayer(int link) {
        return SE_MERGE_CHAIN[std::clamp(link - 2, 0, MERGE_CHAIN_LAYERS - 1)];
    }

    // Keys of the localisation tables.
    static constexpr std::string_view LOCALIZE_KEY_NOT_CONNECT_NETWORK = "NotConnectNetwork";
    static constexpr std::string_view LOCALIZE_KEY_NOT_CONNECT_NETWORK_OR_TIME = "NotConnectNetworkOrTime";
    static constexpr std::string_view LOCALIZE_KEY_CONFIRM_QUIT_APP = "ConfirmQuitApp";
    static constexpr std::string_view LOCALIZE_KEY_ON = "On";
    static constexpr std::string_view LOCALIZE_KEY_OFF = "Off";
    static constexpr std::string_view LOCALIZE_KEY_RANK = "Rank";
    static constexpr std::string_view LOCALIZE_KEY_PEOPLE_NUM = "PeopleNum";
    static constexpr std::string_view LOCALIZE_KEY_SEND_SUCCESS = "SendSuccess";
    static constexpr std::string_view LOCALIZE_KEY_SEND_FAILD = "SendFaild";
    static constexpr std::string_view LOCALIZE_KEY_TURN_WATING = "TurnWating";
    static constexpr std::string_view LOCALIZE_KEY_TURN_YOUR = "TurnYour";
    static constexpr std::string_view LOCALIZE_KEY_TURN_OPPONENT = "TurnOpponent";
    static constexpr std::string_view LOCALIZE_KEY_CONFIRM_WATCH_MOVIE = "ConfirmWatchMovie";
    static constexpr std::string_view LOCALIZE_KEY_START = "Start";
    static constexpr std::string_view LOCALIZE_KEY_DESC_TIME_ATTACK = "DescTimeAttack";
    static constexpr std::string_view LOCALIZE_KEY_DESC_PUZZLE = "DescPuzzle";
    static constexpr std::string_view LOCALIZE_KEY_DESC_SURVIVAL = "DescSurvival";
    static constexpr std::string_view LOCALIZE_KEY_DESC_ENDLESS = "DescEndless";
    static constexpr std::string_view LOCALIZE_KEY_NOT_REWARD_MESSAGE = "NotRewardMessage";

    // Gameplay numbers.
    static constexpr int32_t SELECT_FRUITS_RANDOM_MAX_NUM = 5;
    static constexpr int32_t RANK_DIALOG_MAX_NUM = 50;
    static constexpr int32_t BLOCK_ROTATION_DEGREE = -90;
    static constexpr int32_t DEFAULT_RATE = 1500;
    static constexpr float BLOCK_LENGTH = 3.0f;
    static constexpr float BLOCK_LONG_PRESS_JUDGE_TIME = 0.3f;
    static constexpr int32_t STAND_BLOCK_NUM = 7;
    static inline const Vector2 BLOCK_FALL_SPEED_VELOCITY{0.0f, -0.1f};
    static constexpr int32_t ITEM_ADD_CHANGE_BLOCK_NUM = 2;
    static constexpr float ITEM_REDUCE_MASS = 5.0f;
    static constexpr float ITEM_LINE_UP_BLOCK_NUM = 4.0f;

    // Points per piece kind, indexed like FruitsType.
    static constexpr int32_t SCORE_ASTEROID = 0;
    static constexpr int32_t SCORE_MOON = 1;
    static constexpr int32_t SCORE_MARS = 3;
    static constexpr int32_t SCORE_MERCURY = 6;
    static constexpr int32_t SCORE_VENUS = 10;
    static constexpr int32_t SCORE_EARTH = 15;
    static constexpr int32_t SCORE_NEPTUNE = 21;
    static constexpr int32_t SCORE_URANUS = 28;
    static constexpr int32_t SCORE_SATURN = 36;
    static constexpr int32_t SCORE_JUPITER = 45;
    static constexpr int32_t SCORE_SUN = 55;

    // Advertising numbers.
    static constexpr int32_t ADS_BLOCK_CHANGE_PLAY_NUM = 5;
    static constexpr int32_t FRUITS_CHANGE_NUM = 3;  // uses of the change button in a round
    static constexpr int32_t ADS_BLOCK_CHANGE_NUM = 5;
    static constexpr uint8_t ADS_DISPLAY_INTESTITIAL_AD_CELAR_STAGE_NUM_SINGEL = 2;
    static constexpr uint8_t ADS_DISPLAY_INTESTITIAL_AD_CELAR_STAGE_NUM_COM = 2;

    enum class GameMode : int32_t { Single = 0, Online = 1 };
    enum class RankType : int32_t { MySelf = 0, Online = 1 };
    enum class SingleMode : int32_t { Endless = 0, Arcade = 1 };
    enum class FruitsType : int32_t {
        Cherry = 0,
        Strawberry = 1,
        Grapes = 2,
        Orange = 3,
        Persimmon = 4,
        Apple = 5,
        Pear = 6,
        Peach = 7,
        Pineapple = 8,
        Melon = 9,
        Watermelon = 10,
    };
    enum class StandSize : int32_t { Normal = 0, Small = 1 };
    enum class FruitsRotationType : int32_t { degrees = 0, LongPress = 1 };
    enum class RecordType : int32_t { Height = 0, BlockNum = 1 };
    enum class Period : int32_t { EntireDuration = 0, Today = 1, Month = 2 };
    enum class GameResult : int32_t { Win = 0, Lose = 1 };
    enum class DisplayType : int32_t { Menu = 0, SingelStage = 1 };
    enum class DialogType : int32_t {
        ModeSelect = 0,
        Setting = 1,
        ChangeRule = 2,
        DefectReport = 3,
        GameEnd = 4,
        GameOver = 5,
        GameOverArcade = 6,
        GameClear = 7,
        Shop = 8,
        Language = 9,
        Help = 10,
        GameStart = 11,
        Message = 12,
        Message2 = 13,
        Pause = 14,
        Ranking = 15,
        Record = 16,
    };
    enum class NetworkConnectCode : int32_t { NoConnect = 0, Carrier = 1, Wifi = 2 };
    enum class StageState : int32_t { InPreparation = 0, InTheGame = 1, GameComplete = 2, Pause = 3 };

    static constexpr int FRUITS_TYPE_COUNT = 11;
};

// Names as declared, for stored enum values and log lines. An undeclared value
// gives empty text; TryParse takes a declared name or a declared value's number.
std::string_view ToString(Consts::FruitsType type);
std::string_view ToString(Consts::FruitsRotationType type);
bool TryParse(std::string_view text, Consts::FruitsType& out);
bool TryParse(std::string_view text, Consts::FruitsRotationType& out);
