// The game's six scripts through real HTTP, against each backend.

#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "rankd_fixture.h"

namespace {

using Wire::PeriodCode;

// Runs the Protocol tests over HTTP against a live server, once for each backend, so both stores
// have to give the same answers. GetParam chooses the backend. Tests send requests through client,
// move server.now to change the day, and look into server.Store() to see what was really kept.
// gtest builds the fixture anew for each test. The rate limit test at the end stands apart and
// starts its own server on SQLite.
class Protocol : public ::testing::TestWithParam<Backend> {
protected:
    // Must stay declared before client: members are initialised in declaration order, and client
    // is made from the running server.
    Rankd server{GetParam()};
    RankdClient client = server.Client();
};

// Keeps only name and score, in list order, so a comparison covers the order of rows but not their
// other fields.
std::vector<std::pair<std::string, uint32_t>> Rows(const RankDisplayInfo& info) {
    std::vector<std::pair<std::string, uint32_t>> rows;
    for (const auto& e : info.rankList) rows.emplace_back(e.user_name, e.score);
    return rows;
}

// Follows two players through the scripts: one registered first, one created by sending a record
// with id 0. Both ids must then work with the secret that came with them.
TEST_P(Protocol, IdsComeAsBareDecimalsWithASecretAndAreKept) {
    Answer a = client.Post(Wire::INSERT_USER, {{"name", "alice"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_TRUE(std::regex_match(a.body, std::regex("[1-9][0-9]*"))) << a.body;
    EXPECT_TRUE(std::regex_match(a.secret, std::regex("[0-9a-f]{32}"))) << a.secret;
    Player alice{*Wire::ParseId(a.body), a.secret};

    // Record sends the player's secret along; the answer repeats the same id, which shows that no
    // second player was created.
    Answer again = client.Record(alice, 120);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, a.body);
    EXPECT_EQ(again.secret, "");  // an existing id gets no new secret

    // id 0: a new player with its own id and secret, named by the form.
    Answer fresh =
        client.Post(Wire::INSERT_RECORD, {{"id", "0"}, {"name", "bob"}, {"score", "80"}, {"clearNum", "3"}});
    ASSERT_EQ(fresh.status, 200);
    Player bob{*Wire::ParseId(fresh.body), fresh.secret};
    EXPECT_NE(bob.id, alice.id);
    EXPECT_EQ(bob.secret.size(), 32u);
    EXPECT_NE(bob.secret, alice.secret);
    EXPECT_EQ(client.Record(bob, 90).status, 200);

    // The three numbers are the player's own records today, the rank, and how many players are
    // ranked. Alice has one record and leads two players.
    EXPECT_EQ(client.Today(alice.id), (RankToday{1, 1, 2}));
    // Bob's creating request already stored 80, so the later 90 makes two records, and the better
    // one is what lists.
    EXPECT_EQ(client.Today(bob.id), (RankToday{2, 2, 2}));
    EXPECT_EQ(Rows(client.List(bob.id, PeriodCode::Today)),
              (std::vector<std::pair<std::string, uint32_t>>{{"alice", 120}, {"bob", 90}}));

    EXPECT_EQ(client
                  .Post(Wire::UPDATE_USER,
                        {{"id", Wire::ToDecimal(bob.id)}, {"name", "robert"}, {"secret", bob.secret}})
                  .status,
              200);
    // A list may be asked for with id 0. Bob is second behind alice's 120, hence index 1, and the
    // new name shows on records stored before the renaming.
    EXPECT_EQ(client.List(0, PeriodCode::EntireDuration).rankList.at(1).user_name, "robert");
    EXPECT_EQ(client
                  .Post(Wire::INSERT_REPORT,
                        {{"id", Wire::ToDecimal(bob.id)}, {"inputContent", "  "}, {"secret", bob.secret}})
                  .status,
              200);
    // One record from alice and two from bob; the renaming and the report add none.
    EXPECT_EQ(server.Store().CountRecords(), 3u);
}

// A rank is one more than the number of players with a strictly higher best. Three players end on
// 70 and share rank 1, so d with 30 gets rank 4, not 2.
TEST_P(Protocol, BestScoreRanksTiesShareARankAndTheEarlierTieListsFirst) {
    Player a = client.Register("a"), b = client.Register("b"), c = client.Register("c"),
           d = client.Register("d"), idle = client.Register("idle");
    client.Record(a, 50);
    client.Record(b, 70);
    client.Record(c, 70);  // ties with b, reached later
    client.Record(d, 30);
    client.Record(a, 70);  // a reaches 70 last
    client.Record(b, 10);  // a worse round keeps b's best

    EXPECT_EQ(client.Today(a.id), (RankToday{2, 1, 4}));
    EXPECT_EQ(client.Today(b.id), (RankToday{2, 1, 4}));
    EXPECT_EQ(client.Today(d.id), (RankToday{1, 4, 4}));
    // Someone without a record has rank 0 and is not counted in the total, which stays at 4
    // although five are registered.
    EXPECT_EQ(client.Today(idle.id), (RankToday{0, 0, 4}));
    EXPECT_EQ(client.Today(999999).myRank, 0u);  // unknown id: not ranked, no error

    RankDisplayInfo list = client.List(d.id, PeriodCode::Month);
    EXPECT_EQ(list.myRank, 4u);
    // Ties are ordered by when the best score was reached, not by a player's first record: a
    // played first with 50 but got to 70 after b and c, so it comes third.
    EXPECT_EQ(Rows(list),
              (std::vector<std::pair<std::string, uint32_t>>{{"b", 70}, {"c", 70}, {"a", 70}, {"d", 30}}));
    EXPECT_EQ(client.List(idle.id, PeriodCode::EntireDuration).myRank, 0u);
}

TEST_P(Protocol, ListsStopAtFiftyAndTheLimitsOfAScoreHold) {
    // Scores run from 1000 to 1059, all different, so each position in the list can be checked by
    // its score.
    for (uint32_t i = 0; i < 60; ++i) client.Record(client.Register("p" + std::to_string(i)), 1000 + i);
    Player top = client.Register("top");
    // The largest value an unsigned 32-bit score can hold; a store that used a signed 32-bit
    // column or rounded it would fail here.
    EXPECT_EQ(client.Record(top, 4294967295u).status, 200);
    RankDisplayInfo list = client.List(top.id, PeriodCode::Today);
    ASSERT_EQ(list.rankList.size(), 50u);
    EXPECT_EQ(list.myRank, 1u);
    EXPECT_EQ(list.rankList[0].score, 4294967295u);
    EXPECT_EQ(list.rankList[1].score, 1059u);
    // Top takes index 0 and index i holds 1060 - i, so the fiftieth row is 1011 and the scores
    // from 1010 down are cut off.
    EXPECT_EQ(list.rankList[49].score, 1011u);
    // The total counts every ranked player, not just the fifty that are listed.
    EXPECT_EQ(client.Today(top.id).total, 61u);
}

TEST_P(Protocol, TodayAndMonthRollOverInTheServersZoneAllTimeStays) {
    Player a = client.Register("a"), b = client.Register("b");
    // T0 is noon on 31 January in Tokyo, so 11 hours and 59 minutes more is the last minute of
    // that day and month.
    server.now = T0 + 11 * HOUR + 59 * 60 * 1000;  // 23:59 on 31 January, Tokyo
    client.Record(a, 500);
    client.Record(b, 100);
    server.now = T0 + 12 * HOUR;  // midnight: 1 February
    // The total drops to 0 as well: yesterday's players leave the day's ranking altogether, not
    // just the one who asks.
    EXPECT_EQ(client.Today(a.id), (RankToday{0, 0, 0}));
    EXPECT_EQ(client.List(a.id, PeriodCode::Month).rankList.size(), 0u);
    EXPECT_EQ(client.List(a.id, PeriodCode::EntireDuration).myRank, 1u);

    client.Record(b, 200);
    EXPECT_EQ(client.Today(b.id), (RankToday{1, 1, 1}));
    // 36 hours after noon on the 31st is midnight at the start of 2 February.
    server.now = T0 + 36 * HOUR;  // 2 February: a new day, the same month
    EXPECT_EQ(client.Today(b.id), (RankToday{0, 0, 0}));
    EXPECT_EQ(client.List(b.id, PeriodCode::Month).myRank, 1u);
    EXPECT_EQ(Rows(client.List(b.id, PeriodCode::EntireDuration)),
              (std::vector<std::pair<std::string, uint32_t>>{{"a", 500}, {"b", 200}}));

    // After a restart the periods come back from the stored records.
    server.Stop();
    server.Start();
    client = server.Client();
    EXPECT_EQ(client.List(b.id, PeriodCode::Month).myRank, 1u);
    // All of a's records are from January, so a restart must not bring them into February, while
    // the all-time list still has a ahead of b.
    EXPECT_EQ(client.List(a.id, PeriodCode::Month).myRank, 0u);
    EXPECT_EQ(client.List(b.id, PeriodCode::EntireDuration).myRank, 2u);
    // Old days stay answerable: a has one record on 31 January and ranks first of the two who
    // played then.
    server.now = T0;  // a clock set back finds 31 January again
    EXPECT_EQ(client.Today(a.id), (RankToday{1, 1, 2}));
}

// Refusals come in two kinds: 403 when the id exists but the secret is missing or wrong, and 404
// when the id is unknown, whatever secret comes with it.
TEST_P(Protocol, WritesForAnExistingIdNeedItsSecret) {
    Player a = client.Register("a"), b = client.Register("b");
    std::string id = Wire::ToDecimal(a.id);
    struct Case {
        std::string_view script;
        Form::Fields fields;
    };
    // The id must stay the first field of each form, because the unknown-id check below overwrites
    // element 0.
    const Case writes[] = {
        {Wire::UPDATE_USER, {{"id", id}, {"name", "mallory"}}},
        {Wire::INSERT_RECORD, {{"id", id}, {"name", ""}, {"score", "9999"}, {"clearNum", "1"}}},
        {Wire::INSERT_REPORT, {{"id", id}, {"inputContent", "spam"}}},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(std::string(c.script));
        EXPECT_EQ(client.Post(c.script, c.fields).status, 403);
        // Three ways to be wrong: the right shape but not the player's own, another player's real
        // secret, and an empty one, which must not count as left out or as a match.
        for (const std::string& wrong :
             {std::string("00000000000000000000000000000000"), b.secret, std::string()}) {
            Form::Fields f = c.fields;
            f.emplace_back("secret", wrong);
            EXPECT_EQ(client.Post(c.script, f).status, 403);
        }
        Form::Fields unknown = c.fields;
        unknown[0].second = "424242";
        unknown.emplace_back("secret", a.secret);
        EXPECT_EQ(client.Post(c.script, unknown).status, 404);
    }
    // A status alone would not show that nothing was written, so the ranking is read back: no
    // record counted and no row listed.
    EXPECT_EQ(client.Today(a.id).todayMyDataCnt, 0u);
    EXPECT_EQ(client.List(0, PeriodCode::EntireDuration).rankList.size(), 0u);
    // A player without an id may still report a defect.
    EXPECT_EQ(client.Post(Wire::INSERT_REPORT, {{"id", "0"}, {"inputContent", "crash on start"}}).status,
              200);
    // Id 0 names no player, so there is nobody to rename and the request itself is bad.
    EXPECT_EQ(client.Post(Wire::UPDATE_USER, {{"id", "0"}, {"name", "x"}}).status, 400);
}

// A game whose id now names another player (a replaced store) must not be
// shown that player's rank: a secret that comes with a read is checked.
TEST_P(Protocol, ReadsThatCarryASecretMustCarryTheIdsOwn) {
    Player a = client.Register("a"), b = client.Register("b");
    client.Record(a, 70);
    std::string id = Wire::ToDecimal(a.id);
    struct Case {
        const char* what;
        // Tells a field that is absent (nullopt, served) from one that is present but empty
        // (refused).
        std::optional<std::string> secret;
        std::string id;
        int status;
        std::string_view reason;  // the refusal's line
        uint32_t myRank;          // in both answers when served
    };
    // For an unknown id the answer is 404 even with a real secret. For id 0 the secret is ignored
    // and the list is served without a rank.
    const Case cases[] = {
        {"no secret: reading needs none", std::nullopt, id, 200, "", 1},
        {"the id's own secret", a.secret, id, 200, "", 1},
        {"another player's secret", b.secret, id, 403, Wire::WRONG_SECRET, 0},
        {"an empty secret", std::string(), id, 403, Wire::WRONG_SECRET, 0},
        {"an id the store does not hold", a.secret, "424242", 404, Wire::UNKNOWN_PLAYER, 0},
        {"id 0 names nobody, whatever comes with it", a.secret, "0", 200, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form::Fields today = {{"id", c.id}};
        Form::Fields list = {{"id", c.id}, {"period", "10"}};
        if (c.secret) {
            today.emplace_back("secret", *c.secret);
            list.emplace_back("secret", *c.secret);
        }
        Answer todayAnswer = client.Post(Wire::SELECT_TODAY_RANK, today);
        Answer listAnswer = client.Post(Wire::SELECT_RANK_DISP_INFO, list);
        // Both reading scripts must refuse alike, down to the line of text, or a game could be
        // shown a stranger's rank by one of them.
        for (const Answer* answer : {&todayAnswer, &listAnswer}) {
            EXPECT_EQ(answer->status, c.status) << answer->body;
            if (c.status != 200) {
                EXPECT_EQ(answer->body, std::string(c.reason) + "\n");
            }
        }
        // A refusal's body is a plain line, not JSON, so there is nothing further to parse.
        if (c.status != 200) continue;
        RankToday rank;
        RankDisplayInfo info;
        ASSERT_TRUE(FromJson(todayAnswer.body, rank));
        ASSERT_TRUE(FromJson(listAnswer.body, info));
        EXPECT_EQ(rank.myRank, c.myRank);
        EXPECT_EQ(info.myRank, c.myRank);
        // The list itself does not depend on who asks: a's single row is there even for id 0,
        // where myRank is 0.
        EXPECT_EQ(info.rankList.size(), 1u);
    }
}

TEST_P(Protocol, NamesAreFilteredAndCutBeforeTheyAreStored) {
    struct Case {
        std::string sent, stored;
    };
    // The dot, the angle brackets and the katakana are dropped, while underscore and space stay.
    // Twelve letters are cut to ten. The bytes c2 85 are one control character, U+0085, and go as
    // a whole.
    const Case cases[] = {
        {"a.b_c d", "ab_c d"},          {"バカtaro", "taro"},
        {"abcdefghijkl", "abcdefghij"}, {"x\ty\x7fz\xc2\x85w", "xyzw"},  // control characters, C1 included
        {"<script>", "script"},
    };
    for (const Case& c : cases) {
        Player p = client.Register(c.sent);
        client.Record(p, 1);
        RankDisplayInfo list = client.List(p.id, PeriodCode::Today);
        // Every player here scores 1, so the newest one ties with all before it and lists last;
        // that is why the last row is the one to check.
        EXPECT_EQ(list.rankList.back().user_name, c.stored) << c.sent;
    }
    // These bytes are not UTF-8, so the request is refused rather than stored under a name
    // filtered down to nothing.
    EXPECT_EQ(client.Post(Wire::INSERT_USER, {{"name", "\xff\xfe"}}).status, 400);
}

TEST_P(Protocol, MalformedRequestsGetAReasonAndChangeNothing) {
    Player a = client.Register("a");
    std::string id = Wire::ToDecimal(a.id);
    std::string base(Wire::BASE_PATH);
    struct Case {
        std::string path, body;
        int status;
        // Defaults to the form type, so only the case about a wrong content type has to name one.
        std::string contentType = std::string(Wire::FORM_CONTENT_TYPE);
    };
    const std::string record = base + "insert_record.php";
    // The record cases carry the right id and secret, so each refusal comes from its one defect: a
    // cut-off percent escape, trailing letters, a sign, 4294967296 (one past 32 bits), a missing
    // score, or an id given twice.
    const Case cases[] = {
        {record, "id=" + id + "&name=a&score=%4&clearNum=1&secret=" + a.secret, 400},
        {record, "id=" + id + "&name=a&score=12x&clearNum=1&secret=" + a.secret, 400},
        {record, "id=" + id + "&name=a&score=-1&clearNum=1&secret=" + a.secret, 400},
        {record, "id=" + id + "&name=a&score=4294967296&clearNum=1&secret=" + a.secret, 400},
        {record, "id=" + id + "&name=a&clearNum=1&secret=" + a.secret, 400},
        {record, "id=" + id + "&id=1&name=a&score=5&clearNum=1&secret=" + a.secret, 400},
        {record, "id=" + id + "&name=a&score=5&clearNum=1&secret=" + a.secret, 415, "application/json"},
        {record,
         "id=" + id + "&name=a&score=5&clearNum=1&secret=" + a.secret + "&pad=" +
             std::string(RECORD_WITH_REPLAY_MAX_BYTES, 'x'),
         413},
        {base + "select_today_rank.php", "", 400},
        {base + "select_today_rank.php", "id=abc", 400},
        {base + "select_rank_disp_info.php", "id=1&period=40", 400},
        {base + "insert_report.php", "id=0&inputContent=" + std::string(4097, 'r'), 413},
        {base + "insert_report.php", "id=0&inputContent=%ff", 400},
        {base + "select_record_online.php", "id=1", 404},
        {base + "insert_record_online.php", "", 404},
        {base + "nothing.php", "", 404},
        {"/elsewhere", "", 404},
    };
    for (const Case& c : cases) {
        Answer answer = client.PostBody(c.path, c.body, c.contentType);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body.substr(0, 80);
        // Also guards the next check: for an empty body, size() - 1 wraps round to npos, which
        // equals a failed find, and the comparison would pass.
        EXPECT_FALSE(answer.body.empty());
        EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << answer.body;  // one line
    }
    for (std::string_view unused : Wire::UNUSED_SCRIPTS)
        EXPECT_EQ(client.Post(unused, {{"id", id}}).status, 404) << unused;
    EXPECT_EQ(client.Get(base + "insert_user.php").status, 405);
    httplib::Headers many;
    for (int i = 0; i < 100; ++i) many.emplace("X-Filler-" + std::to_string(i), "1");
    EXPECT_EQ(
        client.PostBody(base + "select_today_rank.php", "id=1", std::string(Wire::FORM_CONTENT_TYPE), many)
            .status,
        431);
    // One overlong header line is answered with 400, whereas too many headers get 431 above.
    EXPECT_EQ(client
                  .PostBody(base + "select_today_rank.php", "id=1", std::string(Wire::FORM_CONTENT_TYPE),
                            {{"X-Long", std::string(9000, 'a')}})
                  .status,
              400);
    EXPECT_EQ(client.Get("/healthz").status, 200);
    EXPECT_EQ(client.Today(a.id).todayMyDataCnt, 0u);
    EXPECT_EQ(server.Store().CountRecords(), 0u);

    // Unknown fields are ignored; the largest report fits, escaped UTF-8 and all.
    std::string longest;
    while (longest.size() + 3 <= REPORT_MAX_BYTES) longest += "あ";
    // The character takes three bytes but nine once percent-escaped, so the limit has to be
    // measured on the decoded text for this report to pass.
    EXPECT_EQ(
        client.Post(Wire::INSERT_REPORT, {{"id", "0"}, {"inputContent", longest}, {"extra", "1"}}).status,
        200);
}

// Each backend is a suite of its own, so a test filter can run one without the other.
INSTANTIATE_TEST_SUITE_P(Sqlite, Protocol, ::testing::Values(Backend::Sqlite),
                         [](auto&) { return "sqlite"; });
INSTANTIATE_TEST_SUITE_P(PgRedis, Protocol, ::testing::Values(Backend::PgRedis),
                         [](auto&) { return "pg_redis"; });

TEST(RateLimit, AnAddressOverItsRateGets429) {
    Rankd server(Backend::Sqlite, 5);
    RankdClient client = server.Client();
    int ok = 0, limited = 0;
    for (int i = 0; i < 30; ++i) {
        // The id is unknown, but a read without a secret still answers 200, so any other status
        // comes from the limiter.
        int status = client.Post(Wire::SELECT_TODAY_RANK, {{"id", "1"}}).status;
        if (status == 200) {
            ++ok;
        } else {
            EXPECT_EQ(status, 429);
            ++limited;
        }
    }
    EXPECT_GE(ok, 10);
    EXPECT_LE(ok, 12);  // the burst of two seconds' worth, plus what refills meanwhile
    // At most 12 of the 30 may pass, which leaves at least 18 refused.
    EXPECT_GE(limited, 18);
    // The address has just used up its allowance, so this shows that the health check is not held
    // to the rate.
    EXPECT_EQ(client.Get("/healthz").status, 200);
}

}  // namespace
