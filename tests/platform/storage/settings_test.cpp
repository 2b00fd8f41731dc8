// Stored settings: values and kinds, the file on disk after every change or batch of changes,
// damaged files and values set aside, failed saves retried, and a writer killed mid-save.

#include "support/TempAssets.h"

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace jw::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> filesIn(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

int settingsWarnings() {
    int n = 0;
    for (const auto& l : Log::lines())
        if (l.rfind("settings:", 0) == 0) ++n;
    return n;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clear();
        Log::setQuiet(true);
        Settings::openInMemory();
    }
    void TearDown() override { Settings::openInMemory(); }
    std::string file() const { return dir.path() + "/settings.json"; }
    TempDir dir;
};

TEST_F(SettingsTest, ValuesByKeyWithDefaults) {
    EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2", 1), 1);
    EXPECT_EQ(Settings::GetFloat("CurrentCharecterFill", 0.5f), 0.5f);
    EXPECT_FALSE(Settings::HasKey("Sound"));
    Settings::SetInt("Sound", 0);
    Settings::SetFloat("CurrentCharecterFill", 0.9f);
    EXPECT_TRUE(Settings::HasKey("Sound"));
    EXPECT_EQ(Settings::GetInt("Sound", 1), 0);
    EXPECT_EQ(Settings::GetFloat("CurrentCharecterFill"), 0.9f);
    // An integer reads as a float; a float that is not a whole number is no integer, and says so.
    EXPECT_EQ(Settings::GetFloat("Sound", -1), 0.0f);
    Log::clear();
    EXPECT_EQ(Settings::GetInt("CurrentCharecterFill", -1), -1);
    EXPECT_EQ(Settings::GetInt("CurrentCharecterFill", -1), -1);
    ASSERT_EQ(settingsWarnings(), 1);
    EXPECT_TRUE(Log::contains("\"CurrentCharecterFill\""));
    Settings::SetInt("CurrentCharecterFill", 2); // a Set of the other kind changes the kind
    EXPECT_EQ(Settings::GetInt("CurrentCharecterFill"), 2);
    Settings::DeleteKey("Sound");
    EXPECT_FALSE(Settings::HasKey("Sound"));
    Settings::SetFloat("Bad", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(Settings::HasKey("Bad"));
    Settings::DeleteAll();
    EXPECT_FALSE(Settings::HasKey("CurrentCharecterFill"));
    EXPECT_TRUE(Settings::path().empty());
}

TEST_F(SettingsTest, KindsSurviveAReopen) {
    ASSERT_TRUE(Settings::open(dir.path()));
    Settings::SetInt("LastLevelPlayed_V2", 3);
    Settings::SetInt("Negative", -7);
    Settings::SetInt("Big", std::numeric_limits<int>::max());
    Settings::SetFloat("CurrentCharecterFill", 0.15f);
    Settings::SetFloat("Whole", 1.0f);
    Settings::SetFloat("Tiny", 1e-30f);
    Settings::openInMemory();
    EXPECT_FALSE(Settings::HasKey("Whole"));
    ASSERT_TRUE(Settings::open(dir.path()));
    EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2"), 3);
    EXPECT_EQ(Settings::GetInt("Negative"), -7);
    EXPECT_EQ(Settings::GetInt("Big"), std::numeric_limits<int>::max());
    EXPECT_EQ(Settings::GetFloat("CurrentCharecterFill"), 0.15f);
    EXPECT_EQ(Settings::GetFloat("Tiny"), 1e-30f);
    EXPECT_EQ(Settings::GetFloat("Whole", -1), 1.0f);
    EXPECT_EQ(Settings::GetInt("Whole", -1), 1); // a whole float reads as the integer it is
    const std::string text = readFile(file());
    EXPECT_NE(text.find("\"Whole\": 1.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"CurrentCharecterFill\": 0.15,"), std::string::npos)
        << text; // not 0.1500000059
    EXPECT_NE(text.find("\"LastLevelPlayed_V2\": 3"), std::string::npos) << text;
    EXPECT_EQ(settingsWarnings(), 0);
}

TEST_F(SettingsTest, EveryChangeIsOnDiskWhenTheCallReturns) {
    ASSERT_TRUE(Settings::open(dir.path()));
    EXPECT_FALSE(fs::exists(file())); // nothing written until something changes
    auto onDisk = [&] { return json::parse(readFile(file())); };
    Settings::SetInt("AutoCharecterIndex", 1);
    EXPECT_EQ(onDisk()["AutoCharecterIndex"], 1);
    Settings::SetFloat("CurrentCharecterFill", 0.25f);
    EXPECT_EQ(onDisk()["CurrentCharecterFill"], 0.25);
    Settings::DeleteKey("AutoCharecterIndex");
    EXPECT_FALSE(onDisk().contains("AutoCharecterIndex"));
    Settings::DeleteAll();
    EXPECT_EQ(onDisk(), json::object());
    EXPECT_TRUE(filesIn(dir.path(), "settings.json.tmp").empty());

    // Setting what is already stored does not touch the file.
    Settings::SetInt("Sound", 1);
    const auto stamp = fs::last_write_time(file());
    fs::last_write_time(file(), stamp - std::chrono::hours(1));
    Settings::SetInt("Sound", 1);
    EXPECT_EQ(fs::last_write_time(file()), stamp - std::chrono::hours(1));
}

TEST_F(SettingsTest, DamagedFilesAreMovedAsideWithOneWarning) {
    const char* damaged[] = {
        "{\"LastLevelPlayed_V2\": 3,", // cut off mid-write
        "not json at all",             //
        "",                            // empty
        "[1, 2, 3]",                   // not an object
        "\"Sound\"",                   //
        "{\"Sound\": 1 2}",             // two values for one key
        "{\"Sound\": 1,}",              // a comma with nothing after it
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        for (const auto& f : filesIn(dir.path(), "settings.json"))
            fs::remove(f);
        writeFile(file(), text);
        Log::clear();
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_FALSE(Settings::HasKey("LastLevelPlayed_V2"));
        EXPECT_EQ(Settings::GetInt("Sound", 1), 1);
        ASSERT_EQ(settingsWarnings(), 1);
        EXPECT_TRUE(Log::contains("damaged"));
        EXPECT_FALSE(fs::exists(file()));
        const auto aside = filesIn(dir.path(), "settings.json.broken-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), text); // kept for whoever wants to look at it
        Settings::SetInt("Sound", 0);        // and the game carries on with a good file
        EXPECT_EQ(json::parse(readFile(file()))["Sound"], 0);
    }
    // A second damaged file in the same second does not overwrite the first one moved aside.
    writeFile(file(), "{");
    Settings::open(dir.path());
    EXPECT_EQ(filesIn(dir.path(), "settings.json.broken-").size(), 2u);
}

// One value that cannot be a stored value costs that key alone: it reads as its default, every
// other key keeps its value, and the file as found is copied aside.
TEST_F(SettingsTest, OneBadValueCostsOnlyItsKey) {
    const char* bad[] = {
        "\"on\"",     "true",        "null", "{\"on\": 1}", "[1]", // not numbers
        "3000000000", "-3000000000",                               // beyond a 32-bit integer
        "1e39",       "1e400",       "-1e999",                     // beyond a float, or a double
        "NaN",        "Infinity",    "0x10",  "+1",  ".5",        // words and forms JSON has not
    };
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        for (const auto& f : filesIn(dir.path(), "settings.json"))
            fs::remove(f);
        const std::string text =
            std::string("{\"AutoCharecterIndex\": 2, \"CurrentCharecterFill\": 0.5, ") +
            "\"LastLevelCountry\": 1, \"LastLevelPlayed_V2\": 4, \"Sound\": " + value + "}";
        writeFile(file(), text);
        Log::clear();
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_FALSE(Settings::HasKey("Sound"));
        EXPECT_EQ(Settings::GetInt("Sound", 1), 1);
        EXPECT_EQ(Settings::GetInt("AutoCharecterIndex"), 2);
        EXPECT_EQ(Settings::GetFloat("CurrentCharecterFill"), 0.5f);
        EXPECT_EQ(Settings::GetInt("LastLevelCountry"), 1);
        EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2"), 4);
        ASSERT_EQ(settingsWarnings(), 1);
        EXPECT_TRUE(Log::contains("\"Sound\""));
        const auto aside = filesIn(dir.path(), "settings.json.broken-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), text);
        EXPECT_EQ(readFile(file()), text); // untouched until the next change
        Settings::SetInt("LastLevelPlayed_V2", 5);
        const json j = json::parse(readFile(file()));
        EXPECT_EQ(j, json::parse(R"({"AutoCharecterIndex": 2, "CurrentCharecterFill": 0.5,
                                     "LastLevelCountry": 1, "LastLevelPlayed_V2": 5})"));
    }
}

// Values set for one event reach the disk in one write at the end of the outermost batch.
TEST_F(SettingsTest, ABatchWritesOnceAtItsEnd) {
    ASSERT_TRUE(Settings::open(dir.path()));
    Settings::SetInt("LastLevelPlayed_V2", 5);
    auto onDisk = [&] { return json::parse(readFile(file())); };
    {
        Settings::Batch outer;
        Settings::SetInt("LastLevelPlayed_V2", 6);
        EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2"), 6); // reads see the change at once
        {
            Settings::Batch inner;
            Settings::SetInt("LastLevelCountry", 1);
            Settings::SetInt("LastLevelPlayed_V2", 1);
            EXPECT_TRUE(Settings::Save()); // deferred too
        }
        EXPECT_EQ(onDisk(),
                  json::parse(R"({"LastLevelPlayed_V2": 5})")); // the inner end wrote nothing
        EXPECT_EQ(Settings::GetSavedInt("LastLevelPlayed_V2"),
                  1); // saved() holds: memory is the truth
    }
    EXPECT_EQ(onDisk(), json::parse(R"({"LastLevelCountry": 1, "LastLevelPlayed_V2": 1})"));
    EXPECT_TRUE(filesIn(dir.path(), "settings.json.tmp").empty());

    // A batch that changes nothing does not touch the file.
    const auto stamp = fs::last_write_time(file());
    fs::last_write_time(file(), stamp - std::chrono::hours(1));
    {
        Settings::Batch nothing;
        Settings::SetInt("LastLevelCountry", 1);
    }
    EXPECT_EQ(fs::last_write_time(file()), stamp - std::chrono::hours(1));
    EXPECT_EQ(settingsWarnings(), 0);
}

TEST_F(SettingsTest, FolderIsMadeAndLeftoversOfDeadWritersRemoved) {
    const std::string sub = dir.path() + "/org/Jaywalk/";
    writeFile(dir.path() + "/placeholder", "");
    ASSERT_TRUE(Settings::open(sub));
    EXPECT_EQ(Settings::path(), dir.path() + "/org/Jaywalk/settings.json");
    Settings::SetInt("Sound", 1);
    // A temporary file of a process that no longer exists (beyond any pid the kernel hands out).
    writeFile(sub + "settings.json.tmp-999999999", "{\"So");
    ASSERT_TRUE(Settings::open(sub));
    EXPECT_TRUE(filesIn(sub, "settings.json.tmp").empty());
    EXPECT_EQ(Settings::GetInt("Sound"), 1);

    writeFile(dir.path() + "/plainfile", "");
    EXPECT_FALSE(Settings::open(dir.path() + "/plainfile")); // not a folder: memory only, warned
    EXPECT_TRUE(Settings::path().empty());
    EXPECT_EQ(settingsWarnings(), 1);
}

TEST_F(SettingsTest, AFailedWriteKeepsTheValueAndRetries) {
    const std::string sub = dir.path() + "/data";
    ASSERT_TRUE(Settings::open(sub));
    Settings::SetInt("Sound", 1);
    EXPECT_TRUE(Settings::saved());
    fs::rename(sub, dir.path() + "/elsewhere"); // the folder goes away under the game
    Settings::SetInt("Sound", 0);
    Settings::SetInt("Sound", 2);
    EXPECT_EQ(Settings::GetInt("Sound"), 2);
    EXPECT_FALSE(Settings::saved());
    EXPECT_NE(Settings::saveError().find("No such file"), std::string::npos)
        << Settings::saveError();
    EXPECT_EQ(Settings::GetSavedInt("Sound"), 1); // what the file still holds
    EXPECT_EQ(settingsWarnings(), 1);             // once, not once per write
    EXPECT_FALSE(Settings::flush());
    EXPECT_EQ(json::parse(readFile(dir.path() + "/elsewhere/settings.json"))["Sound"], 1);
    fs::create_directories(sub);
    Settings::SetInt("Sound", 2); // unchanged in memory, but not yet on disk: written now
    EXPECT_EQ(json::parse(readFile(sub + "/settings.json"))["Sound"], 2);
    EXPECT_TRUE(Settings::saved());
    EXPECT_EQ(Settings::saveError(), "");

    // At quit, flush() writes what a failed save left in memory.
    fs::rename(sub, dir.path() + "/again");
    Settings::SetInt("Sound", 3);
    fs::create_directories(sub);
    EXPECT_TRUE(Settings::flush());
    EXPECT_EQ(json::parse(readFile(sub + "/settings.json"))["Sound"], 3);
    EXPECT_TRUE(Settings::flush()); // nothing left to do
}

// A child process writes increasing values as fast as it can and is killed at a random moment;
// the file must hold the last value whose write had returned, or the one being written, and
// everything else unchanged.
TEST_F(SettingsTest, AWriterKilledMidSaveLeavesTheOldOrTheNewFile) {
    // Other keys make each write a few kilobytes, so a kill has more chances to land inside one.
    json pad = json::object();
    for (int i = 0; i < 200; ++i)
        pad["pad" + std::to_string(i)] = double(float(i) / 7);
    writeFile(file(), pad.dump(2));

    auto* done = static_cast<std::atomic<int>*>(::mmap(nullptr, sizeof(std::atomic<int>),
                                                       PROT_READ | PROT_WRITE,
                                                       MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    int previous = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        done->store(-1);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Settings::open(dir.path());
            for (int v = Settings::GetInt("counter");;) {
                {
                    // Two keys for one event: the file has both or neither.
                    Settings::Batch batch;
                    Settings::SetInt("counter", ++v);
                    Settings::SetInt("twice", 2 * v);
                }
                done->store(v);
            }
        }
        for (int i = 0; i < 5000 && done->load() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + 1700 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_GE(done->load(), 0) << "the writer never finished a write";

        const std::string text = readFile(file());
        const json j = json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "broken file after the kill:\n" << text;
        ASSERT_TRUE(j.contains("counter"));
        const int onDisk = j["counter"].get<int>();
        EXPECT_TRUE(onDisk == done->load() || onDisk == done->load() + 1)
            << "on disk " << onDisk << ", last finished write " << done->load();
        EXPECT_EQ(j["twice"].get<int>(), 2 * onDisk);
        EXPECT_GT(onDisk, previous);
        previous = onDisk;
        EXPECT_EQ(j.size(), 202u);
        EXPECT_EQ(float(j["pad199"].get<double>()), 199.0f / 7);
    }
    ::munmap(done, sizeof(std::atomic<int>));
    // The next start cleans up the temporary file the last kill left behind.
    ASSERT_TRUE(Settings::open(dir.path()));
    EXPECT_TRUE(filesIn(dir.path(), "settings.json.tmp").empty());
    EXPECT_EQ(Settings::GetInt("counter"), previous);
    EXPECT_EQ(settingsWarnings(), 0);
}

// What cannot be used whole is moved aside before anything is written: a directory in the
// file's place, a file far too big to be settings. The game goes on from defaults and saves anew.
TEST_F(SettingsTest, AFileThatCannotBeUsedWholeIsMovedAsideBeforeAnyWrite) {
    struct Case {
        const char* says;
        std::function<void()> make;
        std::function<void(const std::string&)> kept;
    };
    const std::string big = "{\"Sound\": 1, \"Pad\": \"" + std::string(1100000, 'x') + "\"}";
    const Case cases[] = {
        {"is a directory",
         [&] {
             fs::create_directory(file());
             writeFile(file() + "/inside", "mine");
         },
         [](const std::string& aside) { EXPECT_EQ(readFile(aside + "/inside"), "mine"); }},
        {"over the 1 MiB", [&] { writeFile(file(), big); },
         [&](const std::string& aside) { EXPECT_EQ(readFile(aside), big); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        for (const auto& f : filesIn(dir.path(), "settings.json")) fs::remove_all(f);
        c.make();
        Log::clear();
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_FALSE(Settings::HasKey("Sound"));
        ASSERT_EQ(settingsWarnings(), 1);
        EXPECT_TRUE(Log::contains(c.says)) << Log::lines().back();
        const auto aside = filesIn(dir.path(), "settings.json.broken-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(Log::contains(aside[0])); // the run says where the old file went
        c.kept(aside[0]);
        Settings::SetInt("Sound", 0);
        EXPECT_EQ(json::parse(readFile(file()))["Sound"], 0);
        EXPECT_TRUE(Settings::saved());
    }
}

// A settings file that is a link stays one: the write goes to the file it names.
TEST_F(SettingsTest, ALinkedFileIsWrittenThroughToItsTarget) {
    fs::create_directory(dir.path() + "/synced");
    const std::string target = dir.path() + "/synced/progress.json";
    writeFile(target, "{\"LastLevelPlayed_V2\": 2}");
    fs::create_symlink(target, file());
    ASSERT_TRUE(Settings::open(dir.path()));
    EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2"), 2);
    Settings::SetInt("LastLevelPlayed_V2", 3);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(json::parse(readFile(target))["LastLevelPlayed_V2"], 3);
}

// A file whose damage stays is copied aside once, not again at every start; other damage is
// copied under a name of its own.
TEST_F(SettingsTest, ADamagedFileIsCopiedAsideOncePerContent) {
    const std::string first = "{\"LastLevelPlayed_V2\": 3.0, \"Sound\": \"x\"}";
    writeFile(file(), first);
    for (int run = 0; run < 3; ++run) {
        Log::clear();
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2", 1), 3); // 3.0 is level 3
        EXPECT_TRUE(Log::contains("\"Sound\""));
    }
    ASSERT_EQ(filesIn(dir.path(), "settings.json.broken-").size(), 1u);
    writeFile(file(), "{\"LastLevelPlayed_V2\": 3.5, \"Sound\": [1]}");
    ASSERT_TRUE(Settings::open(dir.path()));
    EXPECT_EQ(Settings::GetInt("LastLevelPlayed_V2", 1), 1);
    const auto aside = filesIn(dir.path(), "settings.json.broken-");
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_TRUE(readFile(aside[0]) == first || readFile(aside[1]) == first);
}

} // namespace
} // namespace jw::test
