// packaging/changelog is where a release's version is said: CMake reads it into the project's
// version and the metainfo's releases. Small changelogs through the same reader (cmake -P), the
// good ones and the broken ones a maintainer could write.

#include "support/Shell.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace jw::test {
namespace {

struct Case {
    const char* name;
    std::string changelog;
    int code;            // cmake's exit code: 0 read, 1 stopped with an error
    const char* version; // JW_VERSION when read
    std::string says;    // in the output: the releases' XML, or the error
};

// CMake wraps its error messages; the text is compared with every run of blanks made one space.
std::string squashed(const std::string& s) {
    std::string out;
    for (char ch : s) {
        const bool blank = ch == ' ' || ch == '\n';
        if (!blank || out.empty() || out.back() != ' ') out += blank ? ' ' : ch;
    }
    return out;
}

const std::string kTrailer = " -- A Packager <a@example.org>  Sat, 2 Jan 2027 10:00:00 +0000\n";

TEST(Changelog, IsReadIntoTheVersionAndReleasesOrStopsAtTheLineThatIsWrong) {
    const Case cases[] = {
        {"newest entry first, items joined, XML escaped, semicolons kept",
         "jaywalk (0.2.0) unstable; urgency=medium\n\n  * Knives & drones; a <new>\n    country.\n "
         " * Two.\n\n"
         " -- A Packager <a@example.org>  Sat, 2 Jan 2027 10:00:00 +0000\n\n"
         "jaywalk (0.1.0) unstable; urgency=low\n\n  * First.\n\n"
         " -- A Packager <a@example.org>  Thu, 24 Dec 2026 12:00:00 +0000\n",
         0, "0.2.0",
         "<release version=\"0.2.0\" date=\"2027-01-02\">\n      <description>\n        <ul>\n"
         "          <li>Knives &amp; drones; a &lt;new&gt; country.</li>\n          <li>Two.</li>\n"
         "        </ul>\n      </description>\n    </release>\n"
         "    <release version=\"0.1.0\" date=\"2026-12-24\">"},
        {"a line in no known form",
         "jaywalk (0.2.0) unstable; urgency=medium\n\n * One space short.\n\n" + kTrailer, 1, "",
         "changelog:3: not a line of a Debian changelog: ' * One space short.'"},
        {"another package's heading",
         "game (0.2.0) unstable; urgency=medium\n\n  * One.\n\n" + kTrailer, 1, "",
         "changelog:1: not a line of a Debian changelog"},
        {"an entry without its trailer", "jaywalk (0.2.0) unstable; urgency=medium\n\n  * One.\n",
         1, "", "the entry for 0.2.0 has no ' -- ' trailer"},
        {"a heading inside an open entry",
         "jaywalk (0.2.0) unstable; urgency=medium\n\n  * One.\n\njaywalk (0.1.0) unstable; "
         "urgency=low\n",
         1, "", "changelog:5: a new entry before the ' -- ' trailer of 0.2.0"},
        {"an unknown month",
         "jaywalk (0.2.0) unstable; urgency=medium\n\n  * One.\n\n -- A Packager <a@example.org>  "
         "Sat, 2 Jnu 2027 10:00:00 +0000\n",
         1, "", "changelog:5: no entry heading, or an unknown month"},
        {"empty", "", 1, "", "no complete entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.path() + "/changelog") << c.changelog;
        std::ofstream(dir.path() + "/read.cmake")
            << "include(" JW_SOURCE_DIR "/packaging/Changelog.cmake)\n"
            << "jw_read_changelog(\"" << dir.path() << "/changelog\")\n"
            << "message(\"version=${JW_VERSION}\\n${JW_RELEASES_XML}\")\n";
        const ShellOutcome r = shell("cmake -P " + dir.path() + "/read.cmake");
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(squashed(r.out).find(squashed(c.says)), std::string::npos) << r.out;
        if (c.code == 0) {
            EXPECT_EQ(r.out.rfind(std::string("version=") + c.version + "\n", 0), 0u) << r.out;
        }
    }
}

} // namespace
} // namespace jw::test
