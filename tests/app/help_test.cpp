// The command line's own documentation: every command answers --help, the README's block and the
// manual page say what --help says, and a binary without its data says where it looked.

#include "support/TempAssets.h"

#include "support/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

using Outcome = ShellOutcome;

// Runs the built executable through the shell and compares what it prints with texts that must
// stay in step with it. Each test builds a command with `jaywalk` or `shell`, then looks at the
// exit code and at `out`, where error messages are expected too. The documentation tests take the
// program's own help as the reference: `section` cuts a titled block out of it, and the README or
// manual page is searched for what that block names. The last two tests leave documentation behind
// and work on temporary copies of the binary or of the assets.
std::string exe() {
    const char* e = std::getenv("JW_JAYWALK");
    return e ? e : JW_BINARY_DIR "/jaywalk";
}

// `env` lands in front of the executable in the shell line, so it may be an assignment such as
// `JW_ASSETS=/x`, which then holds for this one run.
Outcome jaywalk(const std::string& args, const std::string& env = "") { return shell(env + " " + exe() + " " + args); }

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lines of `text` from the one after `title` up to the next empty line.
std::string section(const std::string& text, const std::string& title) {
    const size_t b = text.find(title + "\n");
    if (b == std::string::npos) return {};
    const size_t s = b + title.size() + 1;
    // `e` is the newline that ends the block's last line, so the `+ 1` keeps it and drops the
    // empty line. For "Usage:\n  a\n\n" the block starts at 7, `e` is 10, and the 4 characters "
    // a\n" come back. A block that ends the text has no empty line and is taken whole.
    const size_t e = text.find("\n\n", s);
    return text.substr(s, e == std::string::npos ? std::string::npos : e - s + 1);
}

std::string unindent(const std::string& s) {
    std::string out;
    std::istringstream in(s);
    // Takes off one level of two spaces only, so a line indented by four keeps two. Each line gets
    // a newline back, even a last one that had none.
    for (std::string l; std::getline(in, l);) out += (l.rfind("  ", 0) == 0 ? l.substr(2) : l) + "\n";
    return out;
}

// Shared by the help and the manual page tests: a command added here is checked in both.
const char* kCommands[] = {"play", "sim", "shot", "lab", "level"};

TEST(Help, EveryCommandAnswersHelpWithoutNeedingTheGameData) {
    const char* cases[] = {"--help", "-h", "help", "play --help", "sim --help", "shot --help", "lab --help",
                           "lab ragdoll --help", "level --help", "level run --help", "sim --levels 0-1 -h"};
    for (const char* c : cases) {
        // The folder does not exist, so a command that looked for its assets before answering help
        // would fail here.
        const Outcome r = jaywalk(c, "JW_ASSETS=/nonexistent");
        EXPECT_EQ(r.code, 0) << c << ": " << r.out;
        EXPECT_NE(r.out.find("Usage:\n  jaywalk "), std::string::npos) << c << ": " << r.out;
    }
    for (const char* name : kCommands) {
        const Outcome r = jaywalk(std::string(name) + " --help");
        // `rfind` with position 0 can match only at the very start, which makes this a "starts
        // with" check.
        EXPECT_EQ(r.out.rfind(std::string("jaywalk ") + name + ": ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Options:\n"), std::string::npos) << r.out;
    }
    // The program's help lists the keys, files and environment, not only the commands.
    const std::string all = jaywalk("--help").out;
    for (const char* s : {"F3", "F11", "Escape", "config.json", "analytics.jsonl", "JW_ASSETS", "JW_AUDIO=none"})
        EXPECT_NE(all.find(s), std::string::npos) << s;
}

TEST(Help, TheReadmesCommandLineBlockIsTheUsageOfHelp) {
    const std::string readme = readFile(fs::path(JW_SOURCE_DIR) / "README.md");
    const size_t head = readme.find("## Command line\n");
    ASSERT_NE(head, std::string::npos);
    // The fence and its newline are four characters, hence the `+ 4` to reach the first byte
    // inside the block. The newline before the closing fence stays in `block`, as `unindent` also
    // ends its last line with one.
    const size_t open = readme.find("```\n", head);
    const size_t close = readme.find("```", open + 4);
    ASSERT_NE(close, std::string::npos);
    const std::string block = readme.substr(open + 4, close - open - 4);
    const std::string usage = unindent(section(jaywalk("--help").out, "Usage:"));
    // An empty result means the help has no "Usage:" line to compare with.
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(block, usage) << "README.md's command-line block should read:\n" << usage;
}

TEST(Help, TheManualPageCoversEveryOptionKeyFileAndVariable) {
    const std::string man = readFile(fs::path(JW_SOURCE_DIR) / "packaging/jaywalk.6");
    ASSERT_FALSE(man.empty());
    auto roff = [](std::string s) { // how a word is written in the page: "-" as "\-"
        std::string out;
        for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    // Matches long options only, without their arguments: "--data-dir DIR" yields "--data-dir".
    const std::regex option("--[a-z][a-z-]*");
    for (const char* name : kCommands) {
        EXPECT_NE(man.find(std::string(".SS ") + name), std::string::npos) << name;
        // The text needs a name of its own: the regex iterators below point into it, and a
        // temporary would be gone before the loop used them.
        const std::string opts = section(jaywalk(std::string(name) + " --help").out, "Options:");
        for (std::sregex_iterator m(opts.begin(), opts.end(), option), end; m != end; ++m)
            EXPECT_NE(man.find(roff(m->str())), std::string::npos) << name << " " << m->str();
    }
    const std::string help = jaywalk("--help").out;
    const size_t keysAt = man.find(".SH KEYS"), filesAt = man.find(".SH FILES");
    ASSERT_NE(keysAt, std::string::npos);
    // Only the part between the two headings is searched, so that a short key name cannot be
    // satisfied by a word elsewhere in the page.
    const std::string manKeys = man.substr(keysAt, filesAt - keysAt);
    std::istringstream keys(section(help, "Keys:"));
    for (std::string line; std::getline(keys, line);) {
        // "  Up, W / Down, S    hold Go / Back": the key names are the words before the gap.
        const std::string names = line.substr(2, line.find("  ", 2) - 2);
        // Splits the names at commas, slashes and spaces: "Up, W / Down, S" gives Up, W, Down and
        // S. The `\b` on both sides below asks for whole words, so F11 does not pass for F1.
        const std::regex word("[A-Za-z0-9]+");
        for (std::sregex_iterator m(names.begin(), names.end(), word), end; m != end; ++m)
            EXPECT_NE(std::regex_search(manKeys, std::regex("\\b" + m->str() + "\\b")), false) << m->str();
    }
    std::istringstream files(section(help, "Files:"));
    for (std::string line; std::getline(files, line);) {
        const std::string path = line.substr(2, line.find("  ", 2) - 2);
        // A path that ends in a slash has no file name; such a line stands for the data folder and
        // is looked up by its installed place instead.
        const std::string leaf = fs::path(path).has_filename() ? fs::path(path).filename().string() : "share/games/jaywalk";
        EXPECT_NE(man.find(roff(leaf)), std::string::npos) << path;
    }
    std::istringstream env(section(help, "Environment:"));
    for (std::string line; std::getline(env, line);) {
        // The name ends at "=" or a space, whichever comes first: a line starting "
        // JW_AUDIO=none" gives "JW_AUDIO".
        const std::string var = line.substr(2, line.find_first_of("= ", 2) - 2);
        EXPECT_NE(man.find(".B " + roff(var)), std::string::npos) << var;
    }
}

TEST(Help, AnUnknownOptionPointsAtTheCommandsHelp) {
    // "lab ragdoll" is here because its options belong to a subcommand, one level further down
    // than those of the other two.
    for (const char* name : {"sim", "shot", "lab ragdoll"}) {
        const Outcome r = jaywalk(std::string(name) + " --wobble");
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("unknown option --wobble"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
    }
}

TEST(GameData, WithoutItTheBinarySaysWhereItLookedInOneLine) {
    const Outcome env = jaywalk("sim --levels 0-1", "JW_ASSETS=/nonexistent");
    EXPECT_EQ(env.code, 2);
    // The whole output is compared, so an extra line would fail as well as a changed message.
    EXPECT_EQ(env.out, "jaywalk: JW_ASSETS=/nonexistent: no build.json there (it names the game's data folder)\n");

    // A copy of the binary away from its build folder does not fall back on the checkout.
    TempDir d;
    fs::create_directories(d.path() + "/games");
    fs::copy_file(exe(), d.path() + "/games/jaywalk");
    fs::permissions(d.path() + "/games/jaywalk", fs::perms::owner_all);
    // Goes through `shell` directly, because `jaywalk` would run the original binary. JW_ASSETS is
    // removed since a value inherited from the test's own environment would answer the search.
    const Outcome lost = shell("env -u JW_ASSETS " + d.path() + "/games/jaywalk sim --levels 0-1");
    EXPECT_EQ(lost.code, 2) << lost.out;
    EXPECT_NE(lost.out.find("no game data found (looked in " + d.path() + "/share/games/jaywalk)"), std::string::npos)
        << lost.out;
    EXPECT_EQ(std::count(lost.out.begin(), lost.out.end(), '\n'), 1) << lost.out;

    // Given data where an install puts it, the same copy plays, started from anywhere.
    fs::create_directories(d.path() + "/share/games");
    fs::create_directory_symlink(JW_ASSET_DIR, d.path() + "/share/games/jaywalk");
    // Starting from / rules out finding the data relative to the working directory; only the
    // binary's own place leads to it.
    const Outcome found = shell("cd / && env -u JW_ASSETS " + d.path() + "/games/jaywalk sim --levels 0-1 --bot --ads instant");
    EXPECT_EQ(found.code, 0) << found.out;
    EXPECT_EQ(found.out.rfind("{\"level\":\"0-1\",\"scene\":1,\"player\":\"ragdoll\",\"result\":\"win\"", 0), 0u) << found.out;
}

TEST(LevelTool, ASeedRollsTheRandomDesignTimeCommandsAgain) {
    TempDir d;
    // `level run` rewrites the scene file in place, so the test needs real copies that it may
    // change.
    const std::string assets = d.path() + "/assets";
    fs::copy(JW_ASSET_DIR, assets, fs::copy_options::recursive);
    const std::string env = "JW_ASSETS=" + assets, file = assets + "/scenes/Level_0_1.scene.json";
    ASSERT_EQ(jaywalk("level run scenes/Level_0_1.scene.json Traffic GetCars", env).code, 0);
    const std::string gathered = readFile(file);
    auto roll = [&](const std::string& seed) {
        // Puts the same starting scene back before each roll, so that the result depends on the
        // seed and not on the roll before. The unnamed stream closes at the end of the statement,
        // which gets the text to disk before the command reads it.
        std::ofstream(file, std::ios::binary) << gathered;
        const Outcome r = jaywalk("level run scenes/Level_0_1.scene.json Traffic RandomSorter" + seed, env);
        EXPECT_EQ(r.code, 0) << r.out;
        return readFile(file);
    };
    const std::string byDefault = roll(""), one = roll(" --seed 1"), seven = roll(" --seed 7"), again = roll(" --seed 7");
    // Without this, a command that changed nothing would still satisfy the two equalities below.
    EXPECT_NE(one, gathered); // the cars moved
    EXPECT_EQ(byDefault, one);
    EXPECT_EQ(seven, again);
    EXPECT_NE(seven, one);
    EXPECT_EQ(jaywalk("level run scenes/Level_0_1.scene.json Traffic RandomSorter --seed x", env).code, 2);
}

} // namespace
} // namespace jw::test
