/*
 * Checks the request and record formats from both sides: written form bodies and JSON are compared
 * as exact text, and malformed input must be refused when read.
 */
#include "protocol/wire.h"

#include <gtest/gtest.h>

namespace {

TEST(Form, RoundTripsAnyTextInOrder) {
    Form::Fields fields = {{"id", "0"}, {"name", "a b&c=d+e%"}, {"inputContent", "あ\n\x01"}, {"empty", ""}};
    std::string body = Form::Encode(fields);
    // The 28 characters end just before the & that precedes inputContent. A space is written as +,
    // so a real plus has to become %2B to survive decoding.
    EXPECT_EQ(body.substr(0, 28), "id=0&name=a+b%26c%3Dd%2Be%25");
    EXPECT_EQ(Form::Decode(body), fields);
}

TEST(Form, DecodesWhatBrowsersSendAndRefusesBrokenEscapes) {
    // The empty piece between the two & is skipped, b without = gets an empty value, and %41, %6a
    // and + read as A, j and a space.
    EXPECT_EQ(Form::Decode("a=1&&b&c=%41%6a+"), (Form::Fields{{"a", "1"}, {"b", ""}, {"c", "Aj "}}));
    EXPECT_EQ(Form::Decode(""), Form::Fields{});
    for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g1=1"}) EXPECT_FALSE(Form::Decode(bad)) << bad;
}

TEST(Wire, IdsAreDecimalThatFitThirtyTwoBits) {
    EXPECT_EQ(Wire::ParseId("0"), 0u);
    EXPECT_EQ(Wire::ParseId("4294967295"), 4294967295u);
    for (const char* bad : {"", "4294967296", "-1", "1 ", " 1", "0x1", "12345678901"})
        EXPECT_FALSE(Wire::ParseId(bad)) << bad;
    EXPECT_EQ(Wire::ParsePeriodCode("30"), Wire::PeriodCode::Month);
    EXPECT_FALSE(Wire::ParsePeriodCode("1"));
}

TEST(Wire, RecordsUseTheGamesFieldNames) {
    EXPECT_EQ(ToJson(RankToday{3, 12, 40}), R"({"myRank":12,"todayMyDataCnt":3,"total":40})");
    RankDisplayInfo info{7, {{"アリス", 99, 0, 0}}};
    EXPECT_EQ(
        ToJson(info),
        R"({"myRank":7,"rankList":[{"dinosourTypeEnum":0,"dinosourTypeNum":0,"score":99,"user_name":"アリス"}]})");
    RankDisplayInfo back;
    ASSERT_TRUE(FromJson(ToJson(info), back));
    EXPECT_EQ(back, info);
}

TEST(Wire, MissingKeysReadAsZeroAndWrongOnesLeaveTheRecord) {
    RankToday today{1, 2, 3};
    ASSERT_TRUE(FromJson(R"({"myRank":5})", today));
    // The keys absent from the JSON reset 1 and 3 to zero instead of keeping them.
    EXPECT_EQ(today, (RankToday{0, 5, 0}));
    RankDisplayInfo info;
    ASSERT_TRUE(FromJson(R"({"rankList":[{"score":4}]})", info));
    EXPECT_EQ(info.myRank, 0u);
    EXPECT_EQ(info.rankList.at(0).user_name, "");

    // Known values go in first, so that the check after the loop shows a refused input changes no
    // field.
    today = {1, 2, 3};
    for (const char* bad : {"", "[]", "not json", R"({"myRank":-1})", R"({"myRank":"5"})",
                            R"({"total":4294967296})", R"({"myRank":1.5})"})
        EXPECT_FALSE(FromJson(bad, today)) << bad;
    EXPECT_EQ(today, (RankToday{1, 2, 3}));
    for (const char* bad : {R"({"rankList":{}})", R"({"rankList":[1]})", R"({"rankList":[{"user_name":3}]})"})
        EXPECT_FALSE(FromJson(bad, info)) << bad;
}

}  // namespace
