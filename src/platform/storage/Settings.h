#pragma once
// Stored settings: integers and floats by key, kept in one file, <data dir>/settings.json, that
// survives restarts (progress, the unlock meter, the sound switch).
//
//   Settings::open(prefPath);                 // the app: SDL_GetPrefPath or --data-dir
//   int level = Settings::GetInt("LastLevelPlayed_V2", 1);
//   Settings::SetInt("LastLevelPlayed_V2", level + 1);   // on disk when this returns
//
// Durability: every Set / Delete that changes something rewrites the file before it returns, by
// safe replace: a temporary file in the same folder, written, fsync'd, renamed over the old one,
// then the folder fsync'd. A crash or power cut at any moment leaves the old file or the new one,
// never a mix. The price is one durable write per change (BM_SettingsWrite: about half a
// millisecond on a quiet disk, several milliseconds while other programs keep the disk busy), so
// do not set keys every frame; a Set that stores the value already there writes nothing.
//
// Values that change together for one event (a win's advance, an unlock) are set inside a batch,
// which defers the write to its end: one file replace for all of them, so a process that dies at
// any moment leaves all of the changes on disk or none.
//
//   {
//       Settings::Batch batch;
//       Settings::SetInt("LastLevelCountry", 1);
//       Settings::SetInt("LastLevelPlayed_V2", 1);
//   }                                          // one durable write here
//
// Batches nest (only the outermost one writes); reads inside see the new values at once.
//
// A failed write keeps the values in memory and is tried again at the next Set (even one that
// changes nothing), at the end of the next batch, and by flush() at quit.
//
// The file is a JSON object, keys sorted, two-space indent. Integers are written as JSON integers
// and floats always with a decimal point, so each key keeps its kind across runs; a float that
// holds a whole number (3.0) still reads as that integer. It is read value by value: a value that
// is not a usable number (a string, a bool, 1e400, NaN) costs only its own key, which reads as its
// default; one warning names the keys and the file as found is copied aside to
// settings.json.broken-<UTC time>, once per distinct content. A file that cannot be used at all
// (not a JSON object, unreadable, a directory, over 1 MiB) is moved aside under such a name and
// every key reads as its default; if it cannot even be moved, it is left alone and nothing is
// saved over it in this run (saved() stays false and saveError() says why). A settings.json
// that is a symbolic link is written through to the file it names.
//
// Before open(), and after openInMemory(), the same calls work on values kept in memory only
// (tests and tools that do not care about the disk). Main thread only.

#include <string>
#include <string_view>

namespace jw {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Reads <dir>/settings.json (creating the folder if needed). Returns false, and stays in
    // memory with a warning, when the folder cannot be made. A damaged file is handled as above.
    static bool open(const std::string& dir);
    static void openInMemory(); // empty, nothing on disk
    // The file's path, or empty when in memory.
    static const std::string& path();

    // An integer reads as a float; a float reads as an integer when it is a whole number, else
    // as the default with one warning naming the key.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    // NaN and infinities cannot be stored (JSON has no words for them): refused with a warning.
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Rewrites the file now (at the end of the batch, inside one). Not needed after a Set;
    // returns false (with a warning) if the write failed, in which case the values stay in
    // memory and the next change tries again.
    static bool Save();

    // Defers every write to the end of the outermost batch (see above). Main thread only.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // At quit: writes whatever a failed save left in memory only. True when the file holds
    // every change (always true in memory).
    static bool flush();
    // False from a failed write until a later write succeeds.
    static bool saved();
    // Why the last write failed ("" while saved).
    static const std::string& saveError();
    // The value as the file holds it: differs from GetInt only while saved() is false.
    static int GetSavedInt(std::string_view key, int defaultValue = 0);

    // Test hook: with JW_TEST_KILL_AT_WRITE=N in the environment (read once), the process ends
    // with _exit(137) just before the rename of its N-th write, as a kill at that moment would.
    static constexpr const char* kKillAtWriteVariable = "JW_TEST_KILL_AT_WRITE";
};

} // namespace jw
