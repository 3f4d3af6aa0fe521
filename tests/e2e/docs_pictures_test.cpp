// docs/ holds the README's pictures and nothing else: every picture there is
// shown by the README or written by a test or tool, and every picture the
// README shows is there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(DocsPictures, EveryPictureIsUsedAndEveryShownPictureExists) {
    const fs::path root = ORCHARD_SOURCE_DIR;
    const std::string readme = ReadAll(root / "README.md");
    ASSERT_FALSE(readme.empty());

    std::set<std::string> shown;
    const std::regex link(R"(\(docs/([^)\s]+\.png)\))");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link); it != std::sregex_iterator();
         ++it)
        shown.insert((*it)[1]);
    EXPECT_FALSE(shown.empty());
    for (const std::string& name : shown) EXPECT_TRUE(fs::exists(root / "docs" / name)) << name;

    // A picture the README does not show is still kept when a test or a tool
    // writes it by name (it backs one that is shown).
    std::string writers;
    for (const char* dir : {"tests", "tools"})
        for (const auto& e : fs::recursive_directory_iterator(root / dir))
            if (e.is_regular_file() && e.path().extension() != ".png") writers += ReadAll(e.path());
    for (const auto& e : fs::directory_iterator(root / "docs")) {
        const std::string name = e.path().filename().string();
        if (shown.count(name)) continue;
        const std::regex named("[^A-Za-z0-9_.-]" + std::regex_replace(name, std::regex(R"(\.)"), R"(\.)"));
        EXPECT_TRUE(std::regex_search(writers, named)) << "docs/" << name << " is used by nothing";
    }
}

}  // namespace
