// Interop with a real BinaryFormatter: Mono's, which shares .NET Framework's
// implementation. The C# twins of the records and the driver are compiled
// here, at test time, from tests/core/mono/ (mscorlib only: -noconfig).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "platform/storage/base64.h"
#include "save_samples.h"

namespace {

namespace fs = std::filesystem;

// Returns the first executable regular file of that name, or an empty string. An empty PATH entry
// means the current directory, as in the shell, and the error_code overload makes an unreadable
// directory a miss instead of an exception.
std::string FindOnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / tool;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes keep spaces and shell characters in a path from splitting the commands given to
// std::system.
std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Builds the C# driver once for the whole suite, since compiling is slow, and keeps the outcome in
// static members. A set-up step that fails only records this; SetUp then turns it into a skip or a
// failure for each test.
class MonoInterop : public testing::Test {
protected:
    static void SetUpTestSuite() {
        mcs = FindOnPath("mcs");
        mono = FindOnPath("mono");
        if (mcs.empty() || mono.empty()) return;
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/orchard-mono-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        const fs::path src = fs::path(ORCHARD_SOURCE_DIR) / "tests/core/mono";
        const std::string log = " >" + Quoted(dir / "build.log") + " 2>&1";
        // The driver references the library, so it is compiled second and only if the first
        // command succeeded. Both commands overwrite the same log, which therefore holds the
        // output of the one that failed.
        if (std::system((Quoted(mcs) + " -nologo -noconfig -target:library -out:" +
                         Quoted(dir / "Orchard.dll") + " " + Quoted(src / "Orchard.cs") + log)
                            .c_str()) != 0 ||
            std::system((Quoted(mcs) + " -nologo -noconfig -out:" + Quoted(dir / "NrbfInterop.exe") +
                         " -r:" + Quoted(dir / "Orchard.dll") + " " + Quoted(src / "NrbfInterop.cs") + log)
                            .c_str()) != 0)
            buildError = ReadAll(dir / "build.log");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // Without a directory there is nothing to remove, and a failed removal is ignored instead
        // of thrown.
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    void SetUp() override {
        // Checked before dir, which is also empty when the tools are absent: missing tools skip
        // the test, while a missing directory fails it.
        if (mcs.empty() || mono.empty())
            GTEST_SKIP()
                << "mcs or mono not found: apt-get install mono-mcs mono-runtime libmono-corlib4.5-cil";
        ASSERT_FALSE(dir.empty()) << "no temporary directory";
        ASSERT_TRUE(buildError.empty()) << "C# build failed:\n" << buildError;
    }

    // Runs the driver; its output lines keyed by their first word.
    static std::map<std::string, std::string> Run(const std::string& mode, const std::string& input = {}) {
        // The temporary stream is closed at the end of this statement, so the input is on disk
        // before the driver starts.
        std::ofstream(dir / "in.txt") << input;
        int rc = std::system((Quoted(mono) + " " + Quoted(dir / "NrbfInterop.exe") + " " + mode + " <" +
                              Quoted(dir / "in.txt") + " >" + Quoted(dir / "out.txt") + " 2>" +
                              Quoted(dir / "err.txt"))
                                 .c_str());
        // EXPECT, because an ASSERT cannot be used in a function that returns a value; the callers
        // then find their case missing from the map.
        EXPECT_EQ(rc, 0) << ReadAll(dir / "err.txt");
        std::map<std::string, std::string> lines;
        std::stringstream out(ReadAll(dir / "out.txt"));
        std::string line;
        while (std::getline(out, line)) {
            auto space = line.find(' ');
            // Splits at the first space only: "a b c" is stored as "b c" under "a". Lines without
            // a space are dropped.
            if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
        }
        return lines;
    }

    static inline std::string mcs, mono, buildError;
    static inline fs::path dir;
};

TEST_F(MonoInterop, BinaryFormatterReadsWhatWeWrite) {
    std::string input;
    // One line per case with name, kind and text; Base64 has no spaces, so a space can separate
    // them.
    for (const auto& c : SaveSamples::Cases()) input += c.name + " " + c.kind + " " + c.text + "\n";
    auto read = Run("read", input);
    for (const auto& c : SaveSamples::Cases()) {
        // Tested first, because operator[] would add an empty entry for a missing name and blur
        // the failure.
        ASSERT_TRUE(read.count(c.name)) << c.name;
        EXPECT_EQ(read[c.name], c.dump) << c.name;
    }
}

TEST_F(MonoInterop, WeReadWhatBinaryFormatterWrites) {
    auto written = Run("write");
    for (const auto& c : SaveSamples::Cases()) {
        ASSERT_TRUE(written.count(c.name)) << c.name;
        std::stringstream fields(written[c.name]);
        std::string text;
        size_t length = 0;
        fields >> text >> length;
        EXPECT_EQ(SaveSamples::DecodeAndDump(c.kind, text), c.dump) << c.name;
        // A dictionary edited in place carries its edit count and bucket count,
        // which ours, written fresh, cannot know; everything else is byte for byte.
        if (c.exact) {
            EXPECT_EQ(text, c.text) << c.name;
        }

        const auto& fixtures = SaveSamples::FixtureNames();
        if (std::find(fixtures.begin(), fixtures.end(), c.name) == fixtures.end()) continue;
        std::vector<uint8_t> bytes = Base64::Decode(text).value();
        // The text covers the whole buffer, while length is that of the stream alone. Without this
        // check, resize could pad a short result with zeros instead of trimming it.
        ASSERT_GE(bytes.size(), length);
        bytes.resize(length);
        EXPECT_EQ(bytes, SaveSamples::LoadFixture(c.name))
            << "fixture " << c.name << " differs from Mono's stream";
    }
}

}  // namespace
