#pragma once
// The names of the stored progress keys. Every reader and writer takes the name from here.
//
// | Key                    | Kind  | Absent | Written by                         |
// |------------------------|-------|--------|------------------------------------|
// | "AutoCharecterIndex"   | int   | 0      | unlock meter completes (+1)        |
// | "CurrentCharecterFill" | float | 0      | unlock panel after a win; 0 unlock |
// | "LastLevelPlayed_V2"   | int   | 1      | every win (advance), 1..5          |
// | "LastLevelCountry"     | int   | 0      | a country's fifth level won        |
// | "Sound"                | int   | see SettingsManager (ui/)           |

#include <string>

namespace jw {

class StoredSettingsNameManager {
public:
    StoredSettingsNameManager() = delete;
    static inline const std::string autoCharecterIndex = "AutoCharecterIndex";
    static inline const std::string currentCharecterFill = "CurrentCharecterFill";
    static inline const std::string lastLevelPlayed = "LastLevelPlayed_V2";
    static inline const std::string lastLevelCountry = "LastLevelCountry";
};

} // namespace jw
