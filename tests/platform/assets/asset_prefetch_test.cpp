// Reading ahead on worker threads: what the asset database gets from a worker is what it would
// have read itself, and a file a worker cannot read fails on the main thread exactly as before.

#include "platform/assets/AssetPrefetch.h"
#include "platform/assets/Assets.h"
#include "platform/render/Sprite.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

std::string realAsset(const std::string& rel) {
    std::ifstream in(std::string(JW_ASSET_DIR) + "/" + rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scene that reaches a template, which reaches sprites (one 9-sliced by the folder's manifest).
void writeLevel(TempAssets& a) {
    a.write("scenes/S.scene.json", R"({"objects": [{"id": 1, "name": "A", "components": [
        {"type": "X", "prefab": {"asset": "templates/T.json"}, "icon": {"asset": "sprites/coin.png"}}]}]})");
    a.write("templates/T.json", R"({"objects": [{"id": 1, "name": "T", "look": {"asset": "sprites/panel.png"},
        "deeper": [[{"asset": "data/D.json"}]]}]})");
    a.write("data/D.json", R"({"type": "Nothing", "n": 1e3})");
    a.write("sprites/coin.png", realAsset("sprites/coin.png"));
    a.write("sprites/panel.png", realAsset("sprites/panel.png"));
    a.write("sprites/sprites.json", realAsset("sprites/sprites.json"));
}

const char* kFiles[] = {"scenes/S.scene.json", "templates/T.json", "data/D.json"};
const char* kSprites[] = {"sprites/coin.png", "sprites/panel.png"};

TEST(AssetPrefetch, WhatWorkersReadIsWhatTheMainThreadWouldRead) {
    TempAssets a;
    writeLevel(a);
    std::vector<Json> direct;
    std::vector<SpritePtr> directSprites;
    for (const char* f : kFiles) direct.push_back(Assets::json(f));
    for (const char* f : kSprites) directSprites.push_back(Assets::load<Sprite>(f));
    Assets::clearCache();

    a.write("data/Late.json", R"({"late": true})");
    AssetPrefetch::start({"scenes/S.scene.json"});
    AssetPrefetch::waitIdle();
    AssetPrefetch::start({"data/Late.json"}); // after the first workers have all returned
    AssetPrefetch::waitIdle();
    // Gone from the disk: only the workers' copies can answer now, references followed included.
    fs::remove_all(fs::path(a.dir()) / "templates");
    fs::remove_all(fs::path(a.dir()) / "data");
    fs::remove_all(fs::path(a.dir()) / "sprites");
    fs::remove_all(fs::path(a.dir()) / "scenes");
    for (size_t i = 0; i < std::size(kFiles); ++i) EXPECT_EQ(Assets::json(kFiles[i]), direct[i]) << kFiles[i];
    EXPECT_EQ(Assets::json("data/Late.json")["late"], true);
    for (size_t i = 0; i < std::size(kSprites); ++i) {
        const SpritePtr s = Assets::load<Sprite>(kSprites[i]);
        ASSERT_TRUE(s) << kSprites[i];
        EXPECT_EQ(s->name, directSprites[i]->name);
        EXPECT_EQ(s->width, directSprites[i]->width);
        EXPECT_EQ(s->border, directSprites[i]->border);
        EXPECT_TRUE(s->pixels == directSprites[i]->pixels) << kSprites[i];
        EXPECT_EQ(Assets::pathOf(s.get()), kSprites[i]);
    }
    EXPECT_TRUE(directSprites[1]->sliced()); // the manifest was read on the worker too
    // Each is handed over once; the database's own cache keeps it from then on.
    EXPECT_FALSE(AssetPrefetch::takeJson(a.dir(), "templates/T.json"));
    AssetPrefetch::stop();
}

TEST(AssetPrefetch, FilesWorkersCannotReadFailOnTheMainThreadAsBefore) {
    struct Case {
        const char* file;
        const char* text; // null: no such file
    } cases[] = {
        {"templates/Broken.json", R"({"objects": [)"},
        {"templates/Huge.json", R"({"n": 1e999})"},
        {"templates/Missing.json", nullptr},
        {"sprites/bad.png", "not a picture"},
        {"sprites/missing.png", nullptr},
    };
    TempAssets a;
    std::string refs;
    for (const Case& c : cases) {
        if (c.text) a.write(c.file, c.text);
        refs += std::string(refs.empty() ? "" : ", ") + R"({"asset": ")" + c.file + R"("})";
    }
    a.write("scenes/S.scene.json", "{\"objects\": [], \"refs\": [" + refs + ", {\"asset\": \"../outside.json\"}]}");
    auto failure = [](const std::string& file) -> std::string {
        try {
            if (file.find(".png") != std::string::npos) Assets::load<Sprite>(file);
            else Assets::json(file);
        } catch (const AssetError& e) {
            return e.what();
        }
        return "no error";
    };
    std::vector<std::string> before;
    for (const Case& c : cases) before.push_back(failure(c.file));
    before.push_back(failure("../outside.json"));
    Assets::clearCache();

    AssetPrefetch::start({"scenes/S.scene.json"});
    AssetPrefetch::waitIdle();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NE(before[i], "no error") << cases[i].file;
        EXPECT_EQ(failure(cases[i].file), before[i]) << cases[i].file;
    }
    EXPECT_EQ(failure("../outside.json"), before.back());
    AssetPrefetch::stop();
}

// The main thread asks while the workers are still busy: it waits for a file in hand, reads a
// still-queued one itself, and every answer is whole.
TEST(AssetPrefetch, AskingWhileWorkersRunGivesWholeAnswers) {
    TempAssets a;
    std::string refs;
    for (int i = 0; i < 40; ++i) {
        const std::string f = "templates/T" + std::to_string(i) + ".json";
        std::string big = "{\"objects\": [";
        for (int k = 0; k < 200; ++k) big += std::string(k ? "," : "") + "{\"id\": " + std::to_string(k + 1) + ", \"name\": \"o\"}";
        a.write(f, big + "], \"i\": " + std::to_string(i) + "}");
        refs += std::string(refs.empty() ? "" : ", ") + R"({"asset": ")" + f + R"("})";
    }
    a.write("scenes/S.scene.json", "{\"refs\": [" + refs + "]}");
    for (int round = 0; round < 3; ++round) {
        Assets::clearCache();
        AssetPrefetch::start({"scenes/S.scene.json"}, 3);
        EXPECT_EQ(Assets::json("scenes/S.scene.json")["refs"].size(), 40u);
        for (int i = 39; i >= 0; --i) { // from the end: some still queued, some in hand
            const Json& j = Assets::json("templates/T" + std::to_string(i) + ".json");
            EXPECT_EQ(j["i"], i);
            EXPECT_EQ(j["objects"].size(), 200u);
        }
        AssetPrefetch::stop();
    }
}

} // namespace
} // namespace jw::test
