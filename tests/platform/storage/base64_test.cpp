#include "platform/storage/base64.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64, EncodesTheStandardVectors) {
    struct Row {
        std::string_view plain, encoded;
    };
    const Row rows[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"\xff\xfe", "//4="},
                        {"\xfb\xff", "+/8="}};
    for (const Row& r : rows) {
        EXPECT_EQ(Base64::Encode(Bytes(r.plain)), r.encoded) << r.plain;
        auto back = Base64::Decode(r.encoded);
        ASSERT_TRUE(back) << r.encoded;
        EXPECT_EQ(*back, Bytes(r.plain)) << r.encoded;
    }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::mt19937 rng(7);
    for (size_t n = 0; n < 600; ++n) {
        std::vector<uint8_t> data(n);
        for (auto& b : data) b = uint8_t(rng());
        if (n == 256)
            for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i);
        std::string text = Base64::Encode(data);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
        auto back = Base64::Decode(text);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, data);
    }
}

TEST(Base64, RejectsWhatNoEncoderWrites) {
    const std::string_view bad[] = {
        "Zg=",                         // length not a multiple of 4
        "Zg===",                       // too much padding for the length
        "Z===",                        // three "=" leave a lone six bits
        "====",                        // padding only
        "Zg==Zm8=",                    // padding before the end
        "Z=g=",                        // padding inside a block
        "Zm9v\n",                      // line break
        " Zm9v",                       // leading space
        "Zm9v ",                       // trailing space
        "Zm-v",                        // URL-safe alphabet
        "Zm_v",                        // URL-safe alphabet
        "Zh==",                        // non-zero bits after the last byte
        "Zm9=",                        // the same with one "="
        "Zm9\x80",                     // non-ASCII byte
        std::string_view("Zm\0v", 4),  // NUL inside
    };
    for (std::string_view text : bad) EXPECT_FALSE(Base64::Decode(text)) << text;
}

}  // namespace
