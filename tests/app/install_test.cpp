// `cmake --install` into a throw-away prefix, then the installed game as a player's desktop and a
// packager's tools see it: the files in Debian's places, valid desktop entry and metainfo, the two
// packages' shares of the install, the copyright file and changelog as Debian reads them, and a
// binary that plays with its source tree out of reach.

#include "support/TempAssets.h"

#include "support/Shell.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

using Outcome = ShellOutcome;

// Installs the built game once and lets several tests look at the result. The fixture `Installed`
// holds the temporary folder, the prefix and the outcome of the install as static state; the tests
// read files below that prefix or run tools and the installed binary on them. They add nothing
// inside the prefix, so their order does not matter. `have` lets checks that need outside tools be
// left out where those are absent.
bool have(const char* tool) { return shell(std::string("command -v ") + tool).code == 0; }

// A file that cannot be opened reads as an empty string, which then fails the caller's comparison
// rather than throwing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& p) {
    const std::string s = readFile(p);
    // 24 bytes are the 8 of the signature, 8 of the first chunk's length and type, and 4 each for
    // width and height. A shorter or different file gives {0, 0}, which no expected size equals.
    if (s.size() < 24 || s.compare(1, 3, "PNG") != 0) return {0, 0};
    // PNG numbers are big-endian: bytes 0, 0, 1, 0 make 256. The cast to unsigned char keeps a
    // byte of 0x80 or more from turning negative and setting the bits above it.
    auto be = [&](size_t i) {
        return int((unsigned char)s[i]) << 24 | int((unsigned char)s[i + 1]) << 16 | int((unsigned char)s[i + 2]) << 8 |
               int((unsigned char)s[i + 3]);
    };
    return {be(16), be(20)};
}

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// Every regular file under `root`, as paths relative to it.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) out.insert(fs::relative(it->path(), root).generic_string());
    return out;
}

// The paragraphs of a Debian control-style file: field name to value, continuation lines joined
// with "\n" (a lone "." stands for an empty line, as in the file).
std::vector<std::map<std::string, std::string>> paragraphs(const std::string& text) {
    std::vector<std::map<std::string, std::string>> out(1);
    std::string field;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (!out.back().empty()) out.emplace_back();
            field.clear();
        } else if (line[0] == ' ' && !field.empty()) {
            out.back()[field] += "\n" + line.substr(1);
        } else if (const size_t colon = line.find(':'); colon != std::string::npos && line[0] != ' ') {
            field = line.substr(0, colon);
            const size_t value = line.find_first_not_of(' ', colon + 1);
            out.back()[field] = value == std::string::npos ? "" : line.substr(value);
        } else {
            out.back()["?"] += line; // neither a field nor a continuation: the test reports it
        }
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

class Installed : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The outcome is only stored here, and `SetUp` judges
    // it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        prefix_ = dir_->path() + "/prefix";
        install_ = shell("cmake --install " JW_BINARY_DIR " --prefix " + prefix_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure in `SetUp` keeps the test body from running, so a failed install shows its
    // own output instead of a list of absent files.
    void SetUp() override { ASSERT_EQ(install_.code, 0) << install_.out; }

    // Static because GoogleTest makes a new fixture object for each test, while the install is to
    // be shared.
    static TempDir* dir_;
    static std::string prefix_;
    static Outcome install_;
};
TempDir* Installed::dir_ = nullptr;
std::string Installed::prefix_;
Outcome Installed::install_;

TEST_F(Installed, EverythingIsInDebiansPlacesForGames) {
    const fs::path p = prefix_;
    for (const char* f : {"games/jaywalk", "share/games/jaywalk/build.json", "share/games/jaywalk/icons/jaywalk_64.png",
                          "share/applications/org.jaywalk.Jaywalk.desktop", "share/metainfo/org.jaywalk.Jaywalk.metainfo.xml",
                          "share/man/man6/jaywalk.6.gz", "share/doc/jaywalk/copyright", "share/doc/jaywalk/changelog.gz",
                          "share/doc/jaywalk-data/copyright", "share/doc/jaywalk-data/changelog.gz",
                          "share/icons/hicolor/scalable/apps/org.jaywalk.Jaywalk.svg"})
        EXPECT_TRUE(fs::is_regular_file(p / f)) << f;
    for (int px : kIconSizes) {
        const fs::path icon = p / "share/icons/hicolor" / (std::to_string(px) + "x" + std::to_string(px)) / "apps" /
                              "org.jaywalk.Jaywalk.png";
        EXPECT_EQ(pngSize(icon), std::make_pair(px, px)) << icon;
    }
    const std::string desktop = readFile(p / "share/applications/org.jaywalk.Jaywalk.desktop");
    const std::string exec = "\nExec=" + prefix_ + "/games/jaywalk\n";
    for (const std::string& line : {exec, std::string("\nIcon=org.jaywalk.Jaywalk\n"), std::string("\nCategories=Game;ActionGame;\n")})
        EXPECT_NE(desktop.find(line), std::string::npos) << line << " in\n" << desktop;
}

// What `cpack` puts into each .deb is what `cmake --install --component` installs: the game gets
// the binary and what desktops read, the data package everything under share/games/jaywalk. No
// file may be in both (dpkg refuses to install two packages that own one path) or in neither.
TEST_F(Installed, TheTwoPackagesShareTheInstallWithoutOverlap) {
    std::map<std::string, std::set<std::string>> parts;
    for (const char* component : {"game", "data"}) {
        const std::string dest = dir_->path() + "/component-" + component;
        const Outcome r = shell("cmake --install " JW_BINARY_DIR " --prefix " + dest + " --component " + component);
        ASSERT_EQ(r.code, 0) << r.out;
        parts[component] = filesUnder(dest);
    }
    const std::set<std::string> all = filesUnder(prefix_);
    std::set<std::string> both;
    for (const auto& f : parts["game"])
        if (parts["data"].count(f)) both.insert(f);
    EXPECT_TRUE(both.empty()) << both.size() << " files in both, such as " << *both.begin();
    for (const auto& f : all)
        EXPECT_TRUE(parts["game"].count(f) || parts["data"].count(f)) << f << " is in neither package";

    EXPECT_TRUE(parts["game"].count("games/jaywalk"));
    for (const auto& f : parts["game"]) EXPECT_NE(f.rfind("share/games/", 0), 0u) << f;
    EXPECT_TRUE(parts["data"].count("share/games/jaywalk/build.json"));
    for (const auto& f : parts["data"]) {
        EXPECT_TRUE(f.rfind("share/games/jaywalk/", 0) == 0 || f.rfind("share/doc/jaywalk-data/", 0) == 0) << f;
        // Architecture: all holds no machine code.
        EXPECT_NE(readFile(dir_->path() + "/component-data/" + f).rfind("\x7f" "ELF", 0), 0u) << f;
    }
}

// The copyright file as Debian's machine-readable format has it: a header naming the format, the
// upstream name and the source; Files paragraphs of glob patterns, each with Copyright and a
// licence; every licence named has its text in a paragraph of its own.
TEST_F(Installed, TheCopyrightFileIsMachineReadable) {
    for (const char* pkg : {"jaywalk", "jaywalk-data"}) {
        const auto ps = paragraphs(readFile(prefix_ + "/share/doc/" + pkg + "/copyright"));
        ASSERT_GE(ps.size(), 3u) << pkg;
        const auto& head = ps.front();
        EXPECT_EQ(head.count("Format") ? head.at("Format") : "",
                  "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
        EXPECT_EQ(head.count("Upstream-Name") ? head.at("Upstream-Name") : "", "jaywalk");
        EXPECT_EQ(head.count("Source") ? head.at("Source").rfind("https://", 0) : 1u, 0u) << "a Source: URL";
        std::set<std::string> used, texts;
        for (size_t i = 1; i < ps.size(); ++i) {
            const auto& p = ps[i];
            EXPECT_EQ(p.count("?"), 0u) << "paragraph " << i << " has a line that is no field: " << p.at("?");
            ASSERT_TRUE(p.count("License")) << "paragraph " << i;
            const std::string& licence = p.at("License");
            const std::string name = licence.substr(0, licence.find('\n'));
            if (p.count("Files")) {
                std::istringstream globs(p.at("Files"));
                for (std::string g; globs >> g;)
                    EXPECT_TRUE(std::regex_match(g, std::regex(R"([A-Za-z0-9_.*?/+-]+)"))) << "not a glob: " << g;
                EXPECT_TRUE(p.count("Copyright")) << p.at("Files");
                used.insert(name);
                if (licence.find('\n') != std::string::npos) texts.insert(name);
            } else {
                EXPECT_NE(licence.find('\n'), std::string::npos) << "License: " << name << " without its text";
                texts.insert(name);
            }
        }
        EXPECT_EQ(used, std::set<std::string>{"Expat"}) << "the game and its data are the developers' own, under Expat";
        for (const auto& name : used) EXPECT_TRUE(texts.count(name)) << name << "'s text is missing";
    }
}

// Each package's changelog is the one in the source tree, compressed as `gzip -9n` does it (no
// name, no time, so it is the same every build), and its newest entry is the version the binary
// reports and the metainfo's newest release.
TEST_F(Installed, TheChangelogHoldsTheVersionEverythingReports) {
    const std::string source = readFile(JW_SOURCE_DIR "/packaging/changelog");
    for (const char* pkg : {"jaywalk", "jaywalk-data"}) {
        const std::string gz = prefix_ + "/share/doc/" + pkg + "/changelog.gz";
        const std::string bytes = readFile(gz);
        ASSERT_GE(bytes.size(), 10u) << gz;
        EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << "gzip's magic and deflate";
        EXPECT_EQ(bytes[3] & 0x08, 0) << "a file name in the header";
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a time in the header";
        EXPECT_EQ(bytes[8], 2) << "not compressed at the highest level";
        const Outcome plain = shell("gzip -dc " + gz);
        EXPECT_EQ(plain.out, source);
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(source, m, std::regex(R"(^jaywalk \(([^)]+)\) )"))) << source;
    const std::string version = m[1];
    const Outcome v = shell(prefix_ + "/games/jaywalk --version");
    EXPECT_EQ(v.out, "jaywalk " + version + "\n");
    const std::string meta = readFile(prefix_ + "/share/metainfo/org.jaywalk.Jaywalk.metainfo.xml");
    EXPECT_NE(meta.find("<release version=\"" + version + "\""), std::string::npos) << meta;
}

TEST_F(Installed, TheDesktopEntryAndMetainfoValidate) {
    if (!have("desktop-file-validate") || !have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils and appstream are not installed (./dev test installs them)";
    const Outcome d = shell("desktop-file-validate " + prefix_ + "/share/applications/org.jaywalk.Jaywalk.desktop");
    EXPECT_EQ(d.code, 0) << d.out;
    EXPECT_EQ(d.out, "");
    const Outcome m =
        shell("appstreamcli validate --pedantic --no-net " + prefix_ + "/share/metainfo/org.jaywalk.Jaywalk.metainfo.xml");
    EXPECT_EQ(m.code, 0) << m.out;
    // The pictures and web pages the software centres show, and the developer by name.
    const std::string meta = readFile(prefix_ + "/share/metainfo/org.jaywalk.Jaywalk.metainfo.xml");
    for (const char* part : {"<screenshot type=\"default\">", "/city.png</image>", "<url type=\"homepage\">https://",
                             "<url type=\"bugtracker\">https://", "<developer id=", "<content_rating type=\"oars-1.1\">",
                             "<release version="})
        EXPECT_NE(meta.find(part), std::string::npos) << part;
    EXPECT_EQ(meta.find('@'), std::string::npos) << "a placeholder left unfilled";
    if (have("man")) {
        const Outcome page = shell("MANWIDTH=100 man --warnings -l " + prefix_ + "/share/man/man6/jaywalk.6.gz >/dev/null");
        EXPECT_EQ(page.code, 0) << page.out;
        EXPECT_EQ(page.out, "") << "roff warnings";
    }
}

TEST_F(Installed, TheInstalledBinaryPlaysFromAnywhereOnItsOwnData) {
    // Started from /, with no hint where the data is: it must find <prefix>/share/games/jaywalk.
    const std::string data = dir_->path() + "/progress";
    const Outcome r = shell("cd / && env -u JW_ASSETS JW_AUDIO=none " + prefix_ +
                            "/games/jaywalk sim --count 1 --bot --ads instant --data-dir " + data);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.rfind("{\"level\":\"0-1\",\"scene\":1,\"player\":\"ragdoll\",\"result\":\"win\"", 0), 0u) << r.out;
    EXPECT_TRUE(fs::is_regular_file(data + "/settings.json"));
}

// The committed icons are what tools/make_icons.py draws from the current portrait, byte for byte:
// a portrait redrawn without its icons shows up here rather than in a player's menu.
TEST(Icons, TheCommittedIconsAreWhatTheToolDrawsNow) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed (./dev test installs it)";
    TempDir out;
    const Outcome r = shell("env -u JW_ASSETS python3 " JW_SOURCE_DIR "/tools/make_icons.py --out " + out.path());
    ASSERT_EQ(r.code, 0) << r.out;
    std::set<std::string> drawn = filesUnder(out.path()), committed;
    for (const auto& f : filesUnder(JW_ASSET_DIR "/icons")) committed.insert(f);
    EXPECT_EQ(drawn, committed);
    for (const auto& f : drawn)
        EXPECT_TRUE(readFile(out.path() + "/" + f) == readFile(JW_ASSET_DIR "/icons/" + f))
            << f << " differs from what the tool draws now: run python3 tools/make_icons.py";
}

} // namespace
} // namespace jw::test
