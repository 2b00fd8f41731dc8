/*
 * Builds the command line's help text from constant tables, so a new option row shows up both in
 * the usage line and in the option list. usageOf turns a command's rows into wrapped usage text,
 * and pairs lays out two-column lists. usageLines joins the usage of all commands, programHelp
 * adds the keys, files and environment lists to that, and commandHelp gives one command's usage
 * and options. The functions return strings and change no shared state; printing is left to the
 * caller.
 */
#include "app/Help.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace jw {
namespace {

// [SECTION] The tables

struct CommandHelp {
    // Ties the two tables together: usageOf and commandHelp pick the option rows whose command
    // equals this name exactly, so a rename has to be made in both tables.
    const char* name;
    const char* lead; // how the usage line starts after "jaywalk "
    // Shown only in the heading of commandHelp; the program-wide help leaves it out.
    const char* summary;
};

// The row order is the order of the usage lines. Only play has a lead that differs from its name:
// the brackets tell the reader that the word itself may be left out.
const CommandHelp kCommands[] = {
    {"play", "[play]", "the game in a window (the default command)"},
    {"sim", "sim", "the game headless: deterministic runs, bot play, one JSON line per level"},
    {"shot", "shot", "a picture of a level after some frames, from a hidden window"},
    {"lab", "lab", "the walking figure on a ground box, measured; prints one JSON object"},
    {"level", "level", "the level designer's tools on the scene and data files"},
};

// How a row shows in the usage line: [optional], required, or "| another form" of the required
// row before it.
enum class Shown { Optional, Required, Or };

// A row that stops after its text is Optional through the default of shown, so only the Required
// and Or rows spell it out.
struct OptionRow {
    // An option that several commands share has a row under each, as --seed has for play, sim and
    // shot, because its default and wording can differ. A row whose command matches no name in
    // kCommands is never printed, and nothing reports it.
    const char* command;
    // Written without the brackets of an optional option, since usageOf adds them: "--wait S"
    // comes out as "[--wait S]". Brackets inside the string mark a part of the option that may be
    // left out and are printed as they stand.
    const char* syntax;
    // Stays on one output line however long it is, because pairs does not wrap; a newline in here
    // would break the two columns.
    const char* text;
    Shown shown = Shown::Optional;
};

// One row per option, in the order the usage line lists them.
const OptionRow kOptions[] = {
    {"play", "--level C-N", "start at this level (country-number; default: the boot scene, which picks up the stored progress)"},
    {"play", "--data-dir DIR", "keep progress and analytics in DIR instead of the user data folder"},
    {"play", "--ab MapAndBonus=on|off", "fix the publisher's A/B sample instead of drawing it"},
    {"play", "--ads video|instant|none", "rewarded videos play (default), finish at once, or are never offered"},
    {"play", "--seed N", "seed of the game's random numbers (default: a new one each game, so the traffic differs)"},
    {"play", "--size WxH", "window size in pixels (default: the last size, or 9:16 in 90% of the screen height)"},
    {"play", "--bot [human|reckless|idle] [keys]", "a bot plays on from level to level while you watch (keys: through the window's keyboard and mouse)"},
    {"play", "--wait S", "with --bot reckless: hold GO only from S seconds after play starts (default 0)"},
    {"play", "--reaction S", "with --bot human: its reaction time, +-0.1 s (default 0.3)"},
    {"play", "--record FILE", "write every frame's input to FILE, for sim --replay or shot --replay"},
    {"play", "--fullscreen", "start in full screen (remembered in the config file)"},
    {"play", "--windowed", "start in a window (remembered in the config file)"},
    {"play", "--frames N", "stop after N frames"},
    {"play", "--stats", "print the window figures as one JSON object at the end"},
    {"play", "--fixed-step", "every frame advances exactly 1/60 s, as in shot (the browser page's bot runs)"},
    {"play", "--result", "end when the level is decided and print its result line, as sim does"},
    {"play", "--seconds S", "with --result: a level undecided after S seconds is a timeout (default 120)"},

    {"sim", "--levels all|C-N[,C-N...]", "play these levels, each loaded directly", Shown::Required},
    {"sim", "--count N", "boot like the game and play N levels in a row through the real controls", Shown::Or},
    {"sim", "--endless", "endless streets made from the seed, one after another until one is not crossed; prints each street and the run", Shown::Or},
    {"sim", "--scene NAME", "run any scene, nobody playing (default 10 seconds)", Shown::Or},
    {"sim", "--replay FILE", "play a recorded run again (it holds its own options); the same result lines", Shown::Or},
    {"sim", "--bot [human|reckless|idle]", "a bot plays (human: sees only the picture and reacts late; reckless: never waits for a gap; idle: touches nothing)"},
    {"sim", "--wait S", "with --bot reckless: hold GO only from S seconds after play starts (default 0)"},
    {"sim", "--reaction S", "with --bot human: its reaction time, +-0.1 s (default 0.3)"},
    {"sim", "--streets N", "with --endless: stop after N streets (default 100)"},
    {"sim", "--first-street N", "with --endless: begin at the seed's street N (default 1)"},
    {"sim", "--attempts N", "try a failed level again through the lose panel, up to N tries in all (default 1)"},
    {"sim", "--seconds S", "give up a level after S simulated seconds (default 120)"},
    {"sim", "--seed N", "seed of the game's random numbers (default 1): same options and seed, same run; each level's traffic draws from the seed, the level and the try alone"},
    {"sim", "--data-dir DIR", "stored progress in DIR (default: kept in memory only)"},
    {"sim", "--wait-for-lock", "when another jaywalk runs on DIR, wait for it to end instead of exiting with 2"},
    {"sim", "--size WxH", "the screen the human bot sees (default 540x960)"},
    {"sim", "--record FILE", "write every frame's input to FILE, for --replay"},
    {"sim", "--view-trace FILE", "write what the player could see each frame to FILE (JSON lines: player, camera, cars, edge markers, whether the level is over)"},
    {"sim", "--quiet", "no warnings on stderr (errors still show)"},
    {"sim", "--ads video|instant|none", "rewarded videos play, finish at once, or are never offered"},
    {"sim", "--ab MapAndBonus=on|off", "fix the publisher's A/B sample"},

    {"shot", "--level C-N", "the level to show", Shown::Required},
    {"shot", "--replay FILE", "the last frame of a recorded window run instead (its level, options and input)", Shown::Or},
    {"shot", "--out FILE.png", "where the picture goes", Shown::Required},
    {"shot", "--frames N", "frames of 1/60 s to run first (default 120)"},
    {"shot", "--tap PATH", "press this interface control (e.g. Canvas/CoinPanal/SettingsButton), after a second; again for the next, a third of a second later"},
    {"shot", "--endless-street N", "instead of a level, street N of the endless street made from --seed"},
    {"shot", "--size WxH", "picture size in pixels (default 540x960)"},
    {"shot", "--bot [human|reckless|idle] [keys]", "a bot plays (keys: through the window's keyboard and mouse events)"},
    {"shot", "--wait S", "with --bot reckless: hold GO only from S seconds after play starts (default 0)"},
    {"shot", "--reaction S", "with --bot human: its reaction time, +-0.1 s (default 0.3)"},
    {"shot", "--record FILE", "write every frame's input to FILE, for --replay"},
    {"shot", "--audio FILE.wav", "also write the run's sound, mixed offline"},
    {"shot", "--stats", "print the window figures as one JSON object instead of the file name"},
    {"shot", "--data-dir DIR", "read and write progress in DIR (default: in memory only)"},
    {"shot", "--ads video|instant|none", "rewarded videos (default instant)"},
    {"shot", "--ab MapAndBonus=on|off", "fix the publisher's A/B sample"},
    {"shot", "--seed N", "seed of the game's random numbers (default 1)"},

    {"lab", "ragdoll", "the only lab there is", Shown::Required},
    {"lab", "--push forward|back|none", "hold a steering push the whole time (default none)"},
    {"lab", "--seconds S", "how long to run (default 10)"},
    {"lab", "--force F", "the push in newtons (default 70, the tap steering's)"},
    {"lab", "--shove", "knock the figure over once and measure how it gets up"},
    {"lab", "--slowmo", "run under the slow motion of a near miss"},
    {"lab", "--free S", "free every joint after S seconds (the accident)"},
    {"lab", "--hit", "a car at lane speed strikes the figure from the side"},
    {"lab", "--joystick H", "hold the joystick at H, -1 to 1"},
    {"lab", "--iterations N", "physics solver iterations (default: the world's)"},
    {"lab", "--fps N", "frames per second of the loop (default 60)"},
    {"lab", "--template FILE", "the figure's template (default templates/Ragdoll.json)"},
    {"lab", "--trace S", "a timeline line on stderr every S seconds"},

    {"level", "validate [FILE...]", "check scenes, templates, data assets, sounds, pictures, meshes and the font (all of them when none is named)", Shown::Required},
    {"level", "run FILE OBJECT-PATH COMMAND [--seed N]",
     "run a design-time command on an object and save the file; --seed N rolls the random ones again (default 1)",
     Shown::Or},
    {"level", "fmt FILE...", "rewrite files in their canonical form", Shown::Or},
};

// One line of a two-column list. The constant tables below use it, and commandHelp builds its
// option list from it too.
struct Pair {
    const char* left;
    const char* right;
};

// Printed in two places, the program help and the help of play, so the wording has to make sense
// in both.
const Pair kKeys[] = {
    {"Up, W / Down, S", "hold Go / Back (gamepad A / B)"},
    {"Left, Right, A, D", "move the on-screen joystick (gamepad stick or d-pad)"},
    {"Space", "hop, on the hop levels (gamepad X)"},
    {"Enter", "press the button on top (gamepad Y)"},
    {"Escape", "pause and resume; losing the window pauses too (gamepad Start)"},
    {"Up, Down, Enter", "on the pause panel: choose Resume or Quit and press it (gamepad A resumes)"},
    {"Q", "on the pause panel: quit (gamepad Back)"},
    {"F3", "show or hide the frame-rate readout"},
    {"F11", "full screen on or off"},
};

// The paths are literal text for the default places; they are not looked up, so the help reads the
// same when the XDG variables point elsewhere.
const Pair kFiles[] = {
    {"~/.local/share/Jaywalk/Jaywalk/settings.json", "stored progress and the Sound switch (or --data-dir)"},
    {"~/.local/share/Jaywalk/Jaywalk/analytics.jsonl", "the publisher's analytics, a JSON object a line"},
    {"~/.config/jaywalk/config.json", "window size and place, full screen, volumes"},
    {"PREFIX/share/games/jaywalk/", "the game's data, found from PREFIX/games/jaywalk"},
};

// Shown only in the program help. The left column includes a sample value or placeholder where the
// variable takes one.
const Pair kEnvironment[] = {
    {"JW_ASSETS=DIR", "read the game's data from DIR instead of the installed or source-tree folder"},
    {"JW_AUDIO=none", "never open the sound card (the game runs silent)"},
    {"XDG_CONFIG_HOME", "where the config file's jaywalk/ folder is (default ~/.config)"},
    {"XDG_DATA_HOME", "where the user data folder is (default ~/.local/share)"},
    {"JW_SFX_TRACE=1", "print each sound effect as it plays"},
    {"JW_BOT_TRACE=1", "print what the bot sees and does, every half second"},
    {"JW_TRACE_ALLOCS=N", "print a backtrace of every heap allocation of window frame N"},
    {"JW_TEST_KILL_AT_WRITE=N", "tests only: end the process just before the N-th settings write"},
};

// [SECTION] Layout

constexpr size_t kWidth = 100;  // usage lines wrap here
constexpr size_t kLeadWidth = 6; // "[play]", the longest lead, so the options line up

// Works in two passes: the rows first become items, with alternatives joined into one, and then
// the items fill lines up to kWidth. An item is never split, so alternatives stay together on a
// line.
std::string usageOf(const CommandHelp& c) {
    std::vector<std::string> items;
    for (const auto& r : kOptions) {
        if (std::strcmp(r.command, c.name) != 0) continue;
        // An Or row is glued to whatever item is last: for shot, "--level C-N" and "--replay FILE"
        // become the one item "--level C-N | --replay FILE". It must therefore come right after
        // its Required row or another Or; after an Optional row it would join that one instead.
        // With no item before it, it falls through to the brackets.
        if (r.shown == Shown::Or && !items.empty()) items.back() += std::string(" | ") + r.syntax;
        else if (r.shown == Shown::Required) items.push_back(r.syntax);
        else items.push_back(std::string("[") + r.syntax + "]");
    }
    std::string head = std::string("jaywalk ") + c.lead;
    // Pads the shorter leads, so "jaywalk sim" grows from 11 to 14 characters. resize would also
    // cut a longer lead, so kLeadWidth has to grow along with the longest one.
    head.resize(std::string("jaywalk ").size() + kLeadWidth, ' ');
    // One wider than the head, to count the space the loop puts before each item. A continuation
    // line starts without that space, hence substr(1), and its first item lands at column 15,
    // under the first item of the head line.
    const std::string indent(head.size() + 1, ' ');
    std::string out, line = head;
    for (const auto& item : items) {
        // The 1 is the space before the item. For sim, the joined first item has 80 characters and
        // brings the line to 14 + 1 + 80 = 95; the 29 of the bracketed --bot item would make 125,
        // so it starts a new line. The test against head keeps a first item that is too wide on
        // the command's own line, where otherwise a bare head would be written out.
        if (line.size() + 1 + item.size() > kWidth && line != head) {
            out += line + "\n";
            line = indent.substr(1);
        }
        line += " " + item;
    }
    // The loop writes a line out only when the next item does not fit, so the last one is still
    // waiting here. A command without rows gives just its padded head.
    return out + line + "\n";
}

// Measures the longest left entry first, so that all the right entries of a list start in the same
// column. Each list gets its own width; with no rows only the title line comes out.
std::string pairs(const char* title, const Pair* rows, size_t n) {
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) w = std::max(w, std::strlen(rows[i].left));
    std::string out = std::string(title) + ":\n";
    for (size_t i = 0; i < n; ++i) {
        std::string l = std::string("  ") + rows[i].left;
        // Two columns of indent, the widest entry and a gap of two. In the key list the longest
        // entry, "Left, Right, A, D", has 17 characters, so the right column starts after 21.
        l.resize(w + 4, ' ');
        out += l + rows[i].right + "\n";
    }
    return out;
}

// Takes the row count from the array's type, so a row can be added to a table without a count to
// keep in step. The vector in commandHelp has no such type and calls the three-argument form.
template <size_t N> std::string pairs(const char* title, const Pair (&rows)[N]) { return pairs(title, rows, N); }

// Puts two spaces before every line, blank ones included. A final newline does not produce an
// extra empty line, and a last line without one gets it, so the result always ends in a newline
// unless s is empty.
std::string indented(const std::string& s) {
    std::string out;
    for (size_t b = 0, e; b < s.size(); b = e + 1) {
        e = s.find('\n', b);
        if (e == std::string::npos) e = s.size();
        out += "  " + s.substr(b, e - b) + "\n";
    }
    return out;
}

} // namespace

std::string usageLines() {
    std::string out;
    for (const auto& c : kCommands) out += usageOf(c);
    return out + "jaywalk --help | --version | COMMAND --help\n";
}

std::string programHelp() {
    std::string out = std::string("jaywalk ") + JW_VERSION + ": push a self-balancing ragdoll across busy streets.\n\n";
    // The indent comes after the wrapping, so a full usage line is up to 102 columns wide here,
    // against 100 from usageLines.
    out += "Usage:\n" + indented(usageLines()) + "\n";
    out += pairs("Keys", kKeys) + "\n" + pairs("Files", kFiles) + "\n" + pairs("Environment", kEnvironment);
    out += "\nExit codes: 0 done; 1 the run finished but something it had to do failed; 2 bad input or no start.\n";
    return out;
}

// Returns an empty string for a name that is not in kCommands, which is how a caller can tell that
// there is no help for it. The match is exact and case-sensitive.
std::string commandHelp(const std::string& command) {
    for (const auto& c : kCommands) {
        if (command != c.name) continue;
        // Copies only the pointers; they stay valid because they point at string literals. The
        // rows keep their table order, so the list follows the order of the usage line, with each
        // alternative on a row of its own.
        std::vector<Pair> rows;
        for (const auto& r : kOptions)
            if (command == r.command) rows.push_back({r.syntax, r.text});
        std::string out = std::string("jaywalk ") + c.name + ": " + c.summary + "\n\nUsage:\n" + indented(usageOf(c));
        out += "\n" + pairs("Options", rows.data(), rows.size());
        if (command == "play") out += "\n" + pairs("Keys", kKeys);
        return out;
    }
    return {};
}

} // namespace jw
