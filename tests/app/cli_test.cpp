// The command line as a user meets it: the real executable, its output and exit codes.

#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace jw::test {
namespace {

// The code is the child's own exit status, or -1 when it did not exit normally, for example when a
// signal ended it.
struct Outcome {
    int code;
    std::string out; // stdout and stderr together
};

// Runs the executable through the shell and waits for it to end. The env text goes in front of the
// command as a shell assignment (NAME=value), so it reaches this one child and leaves the test
// process unchanged. Neither env nor args is quoted, so a path passed in them must hold no blanks.
Outcome jaywalk(const std::string& args, const std::string& env = "") {
    const char* exe = std::getenv("JW_JAYWALK");
    // Merging stderr into the pipe lets the tests match error messages and count their lines along
    // with normal output.
    const std::string cmd = env + " " + std::string(exe ? exe : "./build/jaywalk") + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    // The pipe is read to its end first, so the child cannot block on a full one. pclose gives a
    // wait status, which has to be decoded before it compares with an exit code.
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
size_t lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(CommandLine, HelpAndVersion) {
    Outcome h = jaywalk("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("jaywalk sim"), std::string::npos);
    EXPECT_NE(h.out.find("jaywalk level"), std::string::npos);
    Outcome v = jaywalk("--version");
    EXPECT_EQ(v.code, 0);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(v.out.rfind("jaywalk ", 0), 0u);
}

TEST(CommandLine, BadUsageGivesOneLineAndCode2) {
    const char* cases[] = {"frobnicate", "sim --scene", "sim --scene Nowhere", "sim --scene Boot --seconds -1",
                           "sim --scene Boot --wobble", "level", "level run only-one-arg",
                           "sim --levels 0-1 --bot human --wait 1", "sim --levels 0-1 --bot reckless --reaction 0.5",
                           "sim --levels 0-1 --bot human --reaction 0", "sim --levels 0-1 --wait 1",
                           "sim --endless --count 2", "sim --endless --levels 0-1", "sim --endless --streets 0"};
    for (const char* c : cases) {
        Outcome r = jaywalk(c);
        EXPECT_EQ(r.code, 2) << c << ": " << r.out;
        // Exactly one newline: a usage text printed after the error would fail here, and so would
        // silence.
        EXPECT_EQ(lines(r.out), 1u) << c << ": " << r.out;
    }
}

TEST(CommandLine, ValidateNamesTheFileAndPathOfABadFile) {
    TempAssets assets;
    assets.write("build.json", R"({"scenes":["A"]})");
    assets.write("scenes/A.scene.json", R"({"objects":[{"id":1,"name":"X","components":[{"type":"Nope"}]}]})");
    Outcome r = jaywalk("level validate scenes/A.scene.json", "JW_ASSETS=" + assets.dir());
    EXPECT_EQ(r.code, 2);
    // The path counts from zero: the bad type sits in the first component of the first object.
    EXPECT_NE(r.out.find("scenes/A.scene.json: /objects/0/components/0/type: unknown component 'Nope'"),
              std::string::npos)
        << r.out;
    // The same file without the component passes, which ties the failure above to the unknown
    // type.
    assets.write("scenes/A.scene.json", R"({"objects":[{"id":1,"name":"X"}]})");
    EXPECT_EQ(jaywalk("level validate scenes/A.scene.json", "JW_ASSETS=" + assets.dir()).code, 0);
    Outcome missing = jaywalk("level validate scenes/Missing.scene.json", "JW_ASSETS=" + assets.dir());
    EXPECT_EQ(missing.code, 2);
}

TEST(WholeGame, ProgressSurvivesARestart) {
    TempDir data;
    const std::string common = "sim --bot --ads instant --data-dir " + data.path();
    Outcome first = jaywalk(common + " --count 5");
    ASSERT_EQ(first.code, 0) << first.out;
    ASSERT_EQ(std::count(first.out.begin(), first.out.end(), '\n') >= 5, true) << first.out;
    EXPECT_NE(first.out.find("{\"level\":\"0-5\",\"scene\":5,\"player\":"), std::string::npos) << first.out;
    size_t wins = 0;
    // Each search resumes one character past the last match, so every winning record counts once.
    for (size_t at = first.out.find("\"result\":\"win\""); at != std::string::npos; at = first.out.find("\"result\":\"win\"", at + 1)) ++wins;
    EXPECT_EQ(wins, 5u) << first.out;
    // A new process with the same data folder boots into the next country.
    Outcome second = jaywalk(common + " --count 1");
    ASSERT_EQ(second.code, 0) << second.out;
    // Five wins finished 0-5, so the next run must open with 1-1, scene 6, as the very first
    // output.
    EXPECT_EQ(second.out.rfind("{\"level\":\"1-1\",\"scene\":6,", 0), 0u) << second.out;
}

TEST(WholeGame, SameSeedSameRun) {
    const std::string cmd = "sim --levels StreetTest,0-2 --bot --ads instant --seed 7 --data-dir ";
    // Separate folders keep the progress stored by the first run from changing the second.
    TempDir a, b;
    Outcome one = jaywalk(cmd + a.path());
    Outcome two = jaywalk(cmd + b.path());
    ASSERT_EQ(one.code, 0) << one.out;
    EXPECT_EQ(one.out, two.out);
}

TEST(CommandLine, ShippedAssetsValidate) {
    Outcome r = jaywalk("level validate");
    EXPECT_EQ(r.code, 0) << r.out;
}

} // namespace
} // namespace jw::test

namespace jw::test {
namespace {

// The endless street: the same seed gives the same run; the best is kept in the data folder and
// beaten only by more streets; a walker who never waits is met by the first car.
TEST(WholeGame, EndlessStreetsKeepTheirBest) {
    TempDir data;
    const std::string cmd = "sim --endless --bot human --seed 1 --streets 2 --quiet --data-dir " + data.path();
    // The runs share a folder and their order matters: the first is complete before the second
    // starts, so the second finds a best of 2 already stored.
    const Outcome one = jaywalk(cmd), two = jaywalk(cmd);
    ASSERT_EQ(one.code, 0) << one.out;
    EXPECT_EQ(lines(one.out), 3u) << one.out; // a line per street and the run's
    EXPECT_NE(one.out.find(R"({"mode":"endless","seed":1,"streets":2,"ending":"limit",)"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find(R"("best":2,"newBest":true})"), std::string::npos) << one.out;
    // The streets are the same; the second run only ties the best.
    EXPECT_EQ(one.out.substr(0, one.out.rfind("{\"mode\":\"endless\",\"seed\"")),
              two.out.substr(0, two.out.rfind("{\"mode\":\"endless\",\"seed\"")));
    EXPECT_NE(two.out.find(R"("best":2,"newBest":false})"), std::string::npos) << two.out;
    // Uses the same folder again, so a run of 0 streets must leave the stored best at 2.
    const Outcome reckless = jaywalk("sim --endless --bot reckless --seed 3 --quiet --data-dir " + data.path());
    EXPECT_NE(reckless.out.find(R"("streets":0,"ending":"fail")"), std::string::npos) << reckless.out;
    EXPECT_NE(reckless.out.find(R"("best":2,"newBest":false})"), std::string::npos) << reckless.out;
}

} // namespace
} // namespace jw::test
