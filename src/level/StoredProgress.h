#pragma once
// The stored progress as the game reads it. A stored value outside its range (a hand-edited file,
// one left by an older version of the game) is read as the nearest value inside it, with one log
// line, so that no reader indexes outside a list, no advance overflows and no win skips a
// country. The stored value itself stays until the next write replaces it.
//
// | Read             | Key                  | Default | Range                             |
// |------------------|----------------------|---------|-----------------------------------|
// | level()          | "LastLevelPlayed_V2" | 1       | 1 to 5                            |
// | country(count)   | "LastLevelCountry"   | 0       | 0 to count - 1 (the asset's last) |
// | charecterIndex() | "AutoCharecterIndex" | 0       | 0 up, one below the integer limit |
// | wornSkin()       | "WornSkin"           | charecterIndex() | 0 to charecterIndex()    |
//
// "WornSkin" is the skin chosen on the characters screen; an unlock deletes it, so the newly
// unlocked skin is put on.

namespace jw {

class StoredProgress {
public:
    StoredProgress() = delete;
    static int level();
    // `countryCount` is the number of entries of the level progression asset; with none known
    // (0 or less) only the lower end is enforced.
    static int country(int countryCount);
    static int charecterIndex();
    static constexpr const char* kWornSkin = "WornSkin";
    // The skin worn from the next level on: the one chosen, when it is unlocked, else the
    // newest unlocked one.
    static int wornSkin();
};

} // namespace jw
