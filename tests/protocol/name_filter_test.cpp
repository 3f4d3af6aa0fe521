#include "protocol/name_filter.h"

#include <gtest/gtest.h>

namespace {

TEST(NameFilter, RemovesPunctuationWordsAndCutsToTenUnits) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"ab.cd", "abcd"},
        {"ab_cd ef", "ab_cd ef"},                   // underscore and space stay
        {"!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~", ""},  // all 31 go
        {"ａ！。、", "ａ！。、"},                   // full-width punctuation is not ASCII
        {"バカ野郎", "野郎"},
        {"ばかバカ", ""},      // hiragana and katakana are both listed
        {"ﾊﾞｶ", "ﾊﾞｶ"},        // half-width katakana is not
        {"バクソカ", "バカ"},  // joined by a later word's removal: stays
        {"クバカソ", ""},      // joined by an earlier word's removal: goes in its own pass
        {"アホアホアホ", ""},  // every occurrence in one pass
        {"abcdefghijkl", "abcdefghij"},
        {"ab.cdefghijkl", "abcdefghij"},  // the cut comes after the removals
        {"一二三四五六七八九十百", "一二三四五六七八九十"},
        {"abcdefghi😀", "abcdefghi"},  // a pair that would be cut in half goes whole
        {"abcdefgh😀z", "abcdefgh😀"},
    };
    for (const Case& c : cases) EXPECT_EQ(NameFilter::Apply(c.typed), c.kept) << c.typed;
}

TEST(NameFilter, ListsThirtyOneCharactersAndKeepsTheRestOfAscii) {
    int removed = 0;
    for (int c = 0; c < 128; ++c) removed += NameFilter::IsRemovedPunctuation(char(c));
    EXPECT_EQ(removed, 31);
    EXPECT_FALSE(NameFilter::IsRemovedPunctuation('_'));
    EXPECT_FALSE(NameFilter::IsRemovedPunctuation(' '));
    EXPECT_EQ(NameFilter::FORBIDDEN_WORDS.front(), "バカ");
    EXPECT_EQ(NameFilter::FORBIDDEN_WORDS.back(), "詐欺");
}

TEST(NameFilter, ValidUtf8IsStrict) {
    EXPECT_TRUE(NameFilter::IsValidUtf8("abc あ 😀"));
    for (const char* bad :
         {"\xff", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe3\x81"})
        EXPECT_FALSE(NameFilter::IsValidUtf8(bad)) << bad;
}

}  // namespace
