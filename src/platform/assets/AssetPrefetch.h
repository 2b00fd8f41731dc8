#pragma once
// Reading ahead. While the window and its GL context open (a hundred milliseconds of driver
// loading on the main thread), worker threads parse the level's JSON files and decode its images,
// following every {"asset": ...} reference they find. The asset database takes what is ready
// instead of reading the file itself, and waits for a file a worker is busy with.
//
// Nothing a worker does can be seen except as time saved: it touches no cache, no engine state
// and prints nothing. A file it cannot read or parse is simply left to the main thread, which
// reads it again the usual way and reports the problem exactly as it would have.
//
// Besides JSON, only what a file loader registered here makes is read ahead: a function of the
// file's bytes alone, safe on any thread (no asset database, no engine, no GL). Everything else
// stays on the main thread.

#include "platform/reflect/Codec.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace jw {

class AssetPrefetch {
public:
    // `load(fullPath, assetPath)` makes what Assets::load of that type would make of the file
    // (null or an exception when it cannot: the main thread then loads it itself). Registered
    // at static initialisation, before any worker runs.
    using FileLoader = std::function<std::shared_ptr<void>(const std::string& full, const std::string& rel)>;
    static void registerFileLoader(std::type_index type, std::string extension, FileLoader load);

    // Starts `threads` workers on `files` (asset paths under the current asset root) and what they
    // refer to. A second start while workers run adds the files to the same queue.
    static void start(const std::vector<std::string>& files, int threads = 3);
    // Lets the workers finish the file in hand, joins them and drops everything not taken. Called
    // before the process winds down and whenever the asset caches are emptied.
    static void stop();
    // Waits until the workers have nothing left to do (tests).
    static void waitIdle();

    // For the asset database: the parsed document of `rel` under `root`, if a worker read it.
    // Waits while a worker is on it; a file still queued is claimed by the caller (empty result).
    static std::optional<Json> takeJson(const std::string& root, const std::string& rel);
    // Likewise for a file loader's result (null when the caller must load it itself).
    static std::shared_ptr<void> take(std::type_index type, const std::string& root, const std::string& rel);
};

} // namespace jw
