#include "platform/assets/AssetPrefetch.h"
#include "platform/core/Threads.h"

#include "platform/assets/JsonText.h"
#include "platform/assets/Assets.h"

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace jw {
namespace {

struct FileKind {
    std::type_index type;
    std::string extension;
    AssetPrefetch::FileLoader load;
};

std::vector<FileKind>& fileKinds() {
    static std::vector<FileKind> k;
    return k;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const FileKind* fileKindFor(const std::string& rel) {
    for (const FileKind& k : fileKinds())
        if (endsWith(rel, k.extension)) return &k;
    return nullptr;
}

struct Entry {
    enum class State { Queued, Running, Done, Taken } state = State::Queued;
    bool isJson = false;
    const FileKind* kind = nullptr; // when not JSON
    std::string root, rel;
    std::optional<Json> json;   // a parsed document
    std::shared_ptr<void> value; // a file loader's result
};

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // By type and "root|path", as the asset database keys its caches.
    std::map<std::pair<std::type_index, std::string>, Entry> entries;
    std::vector<Entry*> queue; // entries still Queued, in the order they were found
    std::vector<std::thread> workers;
    int running = 0; // entries a worker is on: each may still find more to queue
    int alive = 0;   // workers not yet returned (they return when nothing is left)
    bool stopping = false;
};

Shared& sh() {
    static Shared s;
    return s;
}

// Queues `rel` if a worker can read it. Caller holds the mutex.
void enqueueLocked(Shared& s, const std::string& root, const std::string& rel) {
    if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string::npos) return; // the main thread's to refuse
    Entry e;
    std::type_index type = typeid(Json);
    if (endsWith(rel, ".json")) {
        e.isJson = true;
    } else {
        e.kind = fileKindFor(rel);
        if (!e.kind) return;
        type = e.kind->type;
    }
    auto [it, fresh] = s.entries.try_emplace({type, root + "|" + rel}, std::move(e));
    if (!fresh) return;
    it->second.root = root;
    it->second.rel = rel;
    s.queue.push_back(&it->second);
}

// Every {"asset": "path"} in a document.
void collectReferences(const Json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        auto a = j.find("asset");
        if (a != j.end() && a->is_string()) out.push_back(a->get<std::string>());
        for (const auto& v : j) collectReferences(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) collectReferences(v, out);
    }
}

bool readFile(const std::string& full, std::string& text) {
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return bool(in) || in.eof();
}

void work() {
    Shared& s = sh();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.stopping || !s.queue.empty() || s.running == 0; });
        if (s.stopping || s.queue.empty()) {
            --s.alive;
            s.changed.notify_all(); // the others, and anyone waiting for the work to end
            return;
        }
        Entry* e = s.queue.front();
        s.queue.erase(s.queue.begin());
        if (e->state != Entry::State::Queued) continue; // claimed by the main thread meanwhile
        e->state = Entry::State::Running;
        ++s.running;
        const std::string root = e->root, rel = e->rel;
        lock.unlock();

        std::optional<Json> json;
        std::shared_ptr<void> value;
        std::vector<std::string> refs;
        // Whatever goes wrong here is the main thread's to find and report.
        try {
            if (e->isJson) {
                std::string text;
                if (readFile(root + "/" + rel, text)) {
                    json = parseJsonText<Json>(text, rel);
                    collectReferences(*json, refs);
                }
            } else {
                value = e->kind->load(root + "/" + rel, rel);
            }
        } catch (...) {
            json.reset();
            value.reset();
            refs.clear();
        }

        lock.lock();
        e->json = std::move(json);
        e->value = std::move(value);
        e->state = Entry::State::Done;
        --s.running;
        for (const std::string& r : refs) enqueueLocked(s, root, r);
        s.changed.notify_all();
    }
}

// Waits for the entry's worker, then hands over what it made. Caller holds the lock.
Entry* claim(Shared& s, std::unique_lock<std::mutex>& lock, std::type_index type, const std::string& root,
             const std::string& rel) {
    auto it = s.entries.find({type, root + "|" + rel});
    if (it == s.entries.end()) return nullptr;
    Entry& e = it->second;
    s.changed.wait(lock, [&] { return e.state != Entry::State::Running; });
    if (e.state == Entry::State::Taken) return nullptr;
    const bool done = e.state == Entry::State::Done;
    e.state = Entry::State::Taken;
    return done ? &e : nullptr;
}

} // namespace

void AssetPrefetch::registerFileLoader(std::type_index type, std::string extension, FileLoader load) {
    fileKinds().push_back({type, std::move(extension), std::move(load)});
}

void AssetPrefetch::start(const std::vector<std::string>& files, int threads) {
    Shared& s = sh();
    std::lock_guard lock(s.mutex);
    const std::string root = Assets::root();
    // Workers build whole paths from the root themselves: asking the engine for it is the main
    // thread's business.
    if (root.empty() || root.front() != '/') return;
    for (const std::string& f : files) enqueueLocked(s, root, f);
    s.stopping = false;
    if (s.alive == 0) {
        for (std::thread& t : s.workers) t.join(); // all returned, or about to
        s.workers.clear();
    }
    for (int i = s.alive; i < threads && kWorkerThreads; ++i) {
        try {
            s.workers.emplace_back(work);
            ++s.alive;
        } catch (const std::system_error&) {
            break; // no thread to be had: the main thread reads everything itself
        }
    }
    s.changed.notify_all();
}

void AssetPrefetch::stop() {
    Shared& s = sh();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        workers.swap(s.workers);
    }
    s.changed.notify_all();
    for (std::thread& t : workers) t.join();
    std::lock_guard lock(s.mutex);
    s.alive = 0;
    s.queue.clear();
    s.entries.clear();
}

void AssetPrefetch::waitIdle() {
    Shared& s = sh();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.alive == 0; });
}

std::optional<Json> AssetPrefetch::takeJson(const std::string& root, const std::string& rel) {
    Shared& s = sh();
    std::unique_lock lock(s.mutex);
    if (s.entries.empty()) return std::nullopt;
    Entry* e = claim(s, lock, typeid(Json), root, rel);
    if (!e || !e->json) return std::nullopt;
    std::optional<Json> j = std::move(e->json);
    e->json.reset();
    return j;
}

std::shared_ptr<void> AssetPrefetch::take(std::type_index type, const std::string& root, const std::string& rel) {
    Shared& s = sh();
    std::unique_lock lock(s.mutex);
    if (s.entries.empty()) return nullptr;
    Entry* e = claim(s, lock, type, root, rel);
    return e ? std::move(e->value) : nullptr;
}

} // namespace jw
