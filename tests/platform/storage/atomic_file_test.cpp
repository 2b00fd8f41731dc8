// The safe replace under the settings and the level tools, on its own.

#include "support/TempAssets.h"

#include "platform/storage/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(AtomicFile, ReplacesKeepingPermissionsAndLeavesNothingBeside) {
    TempDir d;
    const fs::path f = fs::path(d.path()) / "level.json";
    std::string why;
    ASSERT_TRUE(replaceFileAtomically(f.string(), "one", why)) << why;
    EXPECT_EQ(slurp(f), "one");
    ::chmod(f.c_str(), 0600);
    ASSERT_TRUE(replaceFileAtomically(f.string(), "two", why)) << why;
    EXPECT_EQ(slurp(f), "two");
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, AFailureSaysWhyAndKeepsTheOldFile) {
    TempDir d;
    const fs::path f = fs::path(d.path()) / "level.json";
    std::string why;
    ASSERT_TRUE(replaceFileAtomically(f.string(), "old", why));
    // A folder where the temporary file would go: the create fails.
    fs::create_directory(f.string() + ".tmp-" + std::to_string(::getpid()));
    EXPECT_FALSE(replaceFileAtomically(f.string(), "new", why));
    EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
    EXPECT_EQ(slurp(f), "old");
    fs::remove(f.string() + ".tmp-" + std::to_string(::getpid()));
    // Renaming over a folder fails after the data was written: the temporary file goes.
    const fs::path dir = fs::path(d.path()) / "folder";
    fs::create_directories(dir / "inside");
    EXPECT_FALSE(replaceFileAtomically(dir.string(), "new", why));
    EXPECT_NE(why.find("cannot rename"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_directory(dir / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 2);
}

} // namespace
} // namespace jw::test
