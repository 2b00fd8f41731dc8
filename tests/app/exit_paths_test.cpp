// Every way a command can fail, run as the user would meet it: the real executable (the sanitizer
// build's, under ./dev test --sanitize), one line on stderr, exit code 2, nothing damaged. These
// are the paths that used to end in a double free at exit, a stack overflow or a bare library
// exception.

#include "support/TempAssets.h"

#include "support/Shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1; // exit code; -1 when killed by a signal
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Outcome jaywalk(const std::string& args, const std::string& env = "") {
    static TempDir scratch;
    const char* exe = std::getenv("JW_JAYWALK");
    const std::string out = scratch.path() + "/out", err = scratch.path() + "/err";
    // The sanitizer build's leak checker lists the system libraries' suppressed leaks at exit;
    // that list is not the program speaking.
    const std::string quietLeaks = "LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0 ";
    const std::string cmd = quietLeaks + env + " " + std::string(exe ? exe : "./build/jaywalk") + " " + args + " >" + out +
                            " 2>" + err + " </dev/null";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

size_t lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

std::string shippedAssets() {
    return JW_ASSET_DIR;
}

// An asset folder that is the shipped one but for the files a test replaces: everything else is
// linked, so a broken level costs no copy of the game's data.
class PatchedAssets {
public:
    PatchedAssets() {
        for (const auto& e : fs::directory_iterator(shippedAssets())) {
            if (e.is_directory()) {
                fs::create_directory(root() / e.path().filename());
                for (const auto& f : fs::directory_iterator(e.path()))
                    fs::create_symlink(f.path(), root() / e.path().filename() / f.path().filename());
            } else {
                fs::create_symlink(e.path(), root() / e.path().filename());
            }
        }
    }
    void write(const std::string& rel, const std::string& text) {
        fs::remove(root() / rel);
        std::ofstream(root() / rel, std::ios::binary) << text;
    }
    fs::path root() const { return dir_.path(); }
    std::string env() const { return "JW_ASSETS=" + dir_.path(); }

private:
    TempDir dir_;
};

TEST(ExitPaths, FailuresEndWithOneLineAndCodeTwo) {
    PatchedAssets broken;
    broken.write("scenes/Level_0_2.scene.json", R"({"objects": [)");
    broken.write("scenes/Deep.scene.json", nestedSceneJson(30000));
    TempDir dataDirParent;
    const std::string aFile = dataDirParent.path() + "/not-a-folder";
    std::ofstream(aFile) << "x";
    struct Case {
        const char* what;
        std::string args, env, says;
    } cases[] = {
        {"a design-time command on a missing object", "level run scenes/Level_0_1.scene.json NoSuchObject GetAllCars",
         "", "no object at path 'NoSuchObject'"},
        {"a template without a ragdoll", "lab ragdoll --template templates/Coin.json", "", "templates/Coin.json"},
        // The first level is still loaded when the second one turns out broken.
        {"a broken second level", "sim --levels 0-1,0-2 --seconds 1", broken.env(), "scenes/Level_0_2.scene.json"},
        {"validating a scene 30,000 objects deep", "level validate scenes/Deep.scene.json", broken.env(),
         "nested more than 1024 levels deep"},
        {"running a scene 30,000 objects deep", "sim --scene Deep", broken.env(), "nested more than 1024 levels deep"},
        {"a data folder that is a file", "sim --count 1 --data-dir " + aFile, "", "--data-dir"},
    };
    for (const Case& c : cases) {
        const Outcome r = jaywalk(c.args, c.env);
        EXPECT_EQ(r.code, 2) << c.what << "\n" << r.err;
        EXPECT_EQ(lines(r.err), 1u) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    }
}

// A replay edited by hand: a frame whose arrays are short or empty is refused in one line that
// names the file, its line and the field, before any of it is played.
TEST(ExitPaths, AReplayWithShortArraysIsRefusedInOneLine) {
    TempDir d;
    const std::string good = d.path() + "/good.jsonl", bad = d.path() + "/bad.jsonl";
    ASSERT_EQ(jaywalk("sim --levels 0-1 --bot --seconds 1 --record " + good).code, 0);
    const std::string text = slurp(good);
    const size_t third = text.find('\n', text.find('\n', text.find('\n') + 1) + 1); // after line 3
    const size_t fourth = text.find('\n', third + 1);
    for (const char* field : {R"("k":[])", R"("p":[1])", R"("g":[0])", R"("dt":"x")", R"("ui":[[1]])"}) {
        const std::string frame = std::string("{\"dt\":0.016666668,") + field + "}";
        std::ofstream(bad) << text.substr(0, third + 1) << frame << text.substr(fourth);
        const Outcome r = jaywalk("sim --replay " + bad);
        EXPECT_EQ(r.code, 2) << field << "\n" << r.err;
        EXPECT_EQ(lines(r.err), 1u) << field << "\n" << r.err;
        const std::string key = std::string(field).substr(1, std::string(field).find('"', 1) - 1);
        EXPECT_NE(r.err.find(bad + ":4: " + key), std::string::npos) << field << "\n" << r.err;
    }
}

// Sounds whose sizes lie, a picture cut short and a font cut to 20 kB: validate names each file
// once and counts them; the game warns about the sounds and plays on, never crashes.
TEST(ExitPaths, DamagedSoundsPicturesAndFontsAreNamedAndCounted) {
    PatchedAssets broken;
    const std::string click = slurp(shippedAssets() + "/audio/click.wav");
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    broken.write("audio/click.wav", click.substr(0, 40) + le32(0x7fffffff) + click.substr(44)); // data size
    broken.write("audio/coin_1.wav", click.substr(0, 4) + le32(0) + click.substr(8));           // RIFF size
    broken.write("audio/win.wav", click.substr(0, click.size() / 100));                          // cut to 1 %
    broken.write("sprites/coin.png", slurp(shippedAssets() + "/sprites/coin.png").substr(0, 100));
    TempDir d;
    const std::string font = d.path() + "/cut.ttf";
    std::ofstream(font, std::ios::binary) << slurp("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").substr(0, 20000);

    const Outcome v = jaywalk("level validate audio/click.wav audio/coin_1.wav audio/win.wav sprites/coin.png " + font,
                              broken.env());
    EXPECT_EQ(v.code, 2) << v.err;
    EXPECT_EQ(v.out, "5 file(s) checked, 5 with errors\n") << v.err;
    EXPECT_EQ(lines(v.err), 5u) << v.err;
    for (const char* says : {"audio/click.wav: data chunk claims 2147483647 bytes", "audio/coin_1.wav: RIFF size 0",
                             "audio/win.wav: ", "sprites/coin.png: cannot read image", "cut.ttf: table '"})
        EXPECT_NE(v.err.find(says), std::string::npos) << says << "\n" << v.err;

    // The whole folder: the broken picture is one line however many fields use it.
    const Outcome all = jaywalk("level validate", broken.env());
    EXPECT_EQ(all.code, 2);
    size_t coinLines = 0;
    std::istringstream in(all.err);
    for (std::string l; std::getline(in, l);) coinLines += l.find("sprites/coin.png: cannot read image") != std::string::npos;
    EXPECT_LE(coinLines, 4u) << all.err; // its own line and one per file that uses it

    const Outcome run = jaywalk("sim --levels 0-1 --bot --seconds 2", broken.env() + " JW_AUDIO=none");
    EXPECT_NE(run.code, -1) << run.err;
}

// A second game on a data folder that another one holds: it says who and where, exits 2 and
// leaves the progress alone.
TEST(ExitPaths, ASecondGameOnADataFolderIsRefused) {
    TempDir d;
    const std::string before = "{\n  \"LastLevelPlayed_V2\": 3\n}\n";
    std::ofstream(d.path() + "/settings.json") << before;
    const int fd = ::open((d.path() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const Outcome r = jaywalk("sim --count 1 --bot --ads instant --data-dir " + d.path());
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("holds the lock " + d.path() + "/.lock"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(d.path() + "/settings.json"), before);
    ::close(fd); // the lock goes with the descriptor: the next game plays
    const Outcome after = jaywalk("sim --count 1 --bot --ads instant --data-dir " + d.path());
    EXPECT_EQ(after.code, 0) << after.err;
}

// One run of validate over a folder with something wrong in every file: each is reported with its
// file and JSON path, the run goes on to the end and closes with the count.
TEST(ExitPaths, ValidateReportsEveryBrokenFileAndGoesOn) {
    TempAssets a;
    a.write("build.json", R"({"scenes":["Boot","A","Gone","UI"]})");
    for (const char* s : {"Boot", "A", "UI"}) a.write(std::string("scenes/") + s + ".scene.json", R"({"objects":[]})");
    a.write("scenes/Huge.scene.json", R"({"objects":[{"id":1,"name":"a","transform":{"position":[0,1e999,0]}}]})");
    a.write("scenes/Wide.scene.json",
            R"({"objects":[{"id":1,"name":"a","components":[{"type":"CarMoverForworder","time":1e39}]}]})");
    a.write("scenes/Wrap.scene.json", R"({"objects":[{"id":4294967297,"name":"a"}]})");
    a.write("templates/Deep.json", nestedSceneJson(300));
    a.write("data/level_progression.json",
            R"({"type":"LevelProgrationScriptable","levelProgrations":[{"level1":1,"level2":3,"level3":9,"level4":1,"level5":4294967297}]})");
    a.write("materials/m.json", R"({"name":"m","color":"red"})");
    const Outcome r = jaywalk("level validate", "JW_ASSETS=" + a.dir());
    EXPECT_EQ(r.code, 2);
    for (const char* says : {
             "scenes/Huge.scene.json: /objects/0/transform/position/1: number out of range (1e999)",
             "scenes/Wide.scene.json: /objects/0/components/0/time: number out of the range of a float",
             "scenes/Wrap.scene.json: /objects/0/id: id out of range",
             "/children/0/children: more than 256 levels of children",
             "data/level_progression.json: /levelProgrations/0/level5: integer out of range",
             "materials/m.json: /color: expected an array",
             "build.json: /scenes/2: no scene file scenes/Gone.scene.json",
         })
        EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
    // Ten files of the folder and the game's font.
    EXPECT_NE(r.out.find("11 file(s) checked, 7 with errors"), std::string::npos) << r.out;

    // Indices the build list does not have, and the interface scene as a level.
    a.write("data/level_progression.json",
            R"({"type":"LevelProgrationScriptable","levelProgrations":[{"level1":1,"level2":3,"level3":9,"level4":1,"level5":0}]})");
    const Outcome p = jaywalk("level validate data/level_progression.json", "JW_ASSETS=" + a.dir());
    EXPECT_EQ(p.code, 2);
    for (const char* says : {"/levelProgrations/0/level2: scene index 3 is the interface scene",
                             "/levelProgrations/0/level3: scene index 9 is not a level of build.json (1 to 3)",
                             "/levelProgrations/0/level5: scene index 0 is not a level of build.json"})
        EXPECT_NE(p.err.find(says), std::string::npos) << says << "\n" << p.err;
    EXPECT_EQ(p.err.find("level1"), std::string::npos) << p.err;
}

// The sound is made on worker threads while the window opens; a session that fails to start
// must not leave the process while they run (it used to crash in about one run in five).
TEST(ExitPaths, PlayRefusingItsDataFolderNeverCrashes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (./dev test runs this under xvfb-run)";
    TempDir d;
    const std::string aFile = d.path() + "/file";
    std::ofstream(aFile) << "x";
    for (int i = 0; i < 20; ++i) {
        const Outcome r = jaywalk("play --frames 2 --data-dir " + aFile, "JW_AUDIO=none");
        ASSERT_EQ(r.code, 2) << "run " << i << ": " << r.err;
        ASSERT_EQ(lines(r.err), 1u) << "run " << i << ": " << r.err;
    }
}

// The interface is loaded beside the level a few frames in; when it cannot be, the window runs
// end there with its error rather than play on, or picture, a level nobody can use.
TEST(ExitPaths, AWindowRunWhoseInterfaceCannotLoadFails) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (./dev test runs this under xvfb-run)";
    PatchedAssets broken;
    broken.write("scenes/UI.scene.json", R"({"objects": [)");
    TempDir d;
    for (const std::string& args : {"shot --level 0-1 --frames 30 --out " + d.path() + "/x.png",
                                   "play --level 0-1 --frames 30 --data-dir " + d.path() + "/data"}) {
        // play's window is on screen, and on the display the other tests share their windows
        // take its focus: a game that loses its window pauses, before its interface is loaded.
        const bool onScreen = args.rfind("play", 0) == 0;
        const Outcome r = jaywalk(args, broken.env() + " JW_AUDIO=none" + (onScreen ? " xvfb-run -a" : ""));
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        // play also says that it runs without sound, as asked
        const size_t at = r.err.find("error: ");
        ASSERT_NE(at, std::string::npos) << args << "\n" << r.err;
        EXPECT_EQ(lines(r.err.substr(at)), 1u) << args << "\n" << r.err;
        EXPECT_EQ(r.err.find("error: ", at + 1), std::string::npos) << args << "\n" << r.err;
        EXPECT_NE(r.err.find("scenes/UI.scene.json"), std::string::npos) << args << "\n" << r.err;
    }
}

// A display name with no server behind it: SDL would fall back to its offscreen driver and the
// game would run on unseen.
TEST(ExitPaths, ADisplayWithNoServerIsRefused) {
    int n = 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
    const std::string env = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:" + std::to_string(n);
    for (const char* args : {"play --frames 2", "shot --level 0-1 --frames 2 --out /dev/null"}) {
        const Outcome r = jaywalk(args, env);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        EXPECT_EQ(lines(r.err), 1u) << args << "\n" << r.err;
        EXPECT_NE(r.err.find(":" + std::to_string(n)), std::string::npos) << r.err;
    }
}

// A 64 KB file system filled to the last byte: the level tools say what failed, leave the file as
// it was and no temporary file behind.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0 || ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        mounted_ = true;
        fs::create_directory(root() / "scenes");
        std::ofstream(root() / "build.json") << R"({"scenes":["S","UI"]})";
        std::ofstream(root() / "scenes/S.scene.json")
            << R"({"objects":[{"id":1,"name":"Cars","components":[{"type":"CarManager"}],)"
            << R"("children":[{"id":2,"name":"Car","components":[{"type":"CarMoverForworder"}]}]}]})";
        // Fill it: write until the disk says no.
        std::ofstream filler(root() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    void TearDown() override {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    fs::path root() const { return dir_.path(); }

    TempDir dir_;
    bool mounted_ = false;
};

TEST_F(FullDisk, LevelToolsLeaveTheFileAsItWas) {
    const std::string before = slurp(root() / "scenes/S.scene.json");
    for (const char* args : {"level fmt scenes/S.scene.json", "level run scenes/S.scene.json Cars GetAllCars"}) {
        const Outcome r = jaywalk(args, "JW_ASSETS=" + root().string());
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        EXPECT_EQ(lines(r.err), 1u) << args << "\n" << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(root() / "scenes/S.scene.json"), before) << args;
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(root() / "scenes")) ++files;
        EXPECT_EQ(files, 1u) << args << ": a temporary file was left behind";
    }
}

} // namespace
} // namespace jw::test
