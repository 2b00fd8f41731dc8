/*
 * Checks how materials are read, from a parsed JSON value up to the asset folder.
 * Material::fromJson validates a value and takes the path for messages and for a default name,
 * load reads a file, and get returns the same pointer when asked again. A refusal gives a null
 * pointer and fills the error string, which names the file and, for bad fields, the JSON path.
 */
#include "platform/render/Material.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace jw;

TEST(Material, ReadsAllFields) {
    auto j = nlohmann::json::parse(R"({"name": "CarRed", "color": [0.9, 0.2, 0.1], "unlit": true,
                                       "emissive": [0.1, 0, 0], "castShadows": false})");
    std::string error;
    MaterialPtr m = Material::fromJson(j, "materials/car_red.json", &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->name, "CarRed");
    EXPECT_EQ(m->color, glm::vec4(0.9f, 0.2f, 0.1f, 1.0f)); // alpha defaults to opaque
    EXPECT_TRUE(m->unlit);
    EXPECT_FALSE(m->castShadows);
    EXPECT_FALSE(m->transparent());
    EXPECT_EQ(m->emissive, glm::vec3(0.1f, 0, 0));

    // A round trip through toJson keeps the look.
    MaterialPtr again = Material::fromJson(m->toJson(), "again.json", &error);
    ASSERT_TRUE(again) << error;
    // Comparing the JSON of both covers each field that toJson writes, not just the ones checked
    // above.
    EXPECT_EQ(again->toJson(), m->toJson());

    MaterialPtr unnamed = Material::fromJson(nlohmann::json::parse(R"({"color": [1, 1, 1, 0.5]})"),
                                             "materials/glass.json", &error);
    ASSERT_TRUE(unnamed);
    // Without a name, the file name less folder and extension is used: materials/glass.json gives
    // "glass".
    EXPECT_EQ(unnamed->name, "glass");
    // Alpha 0.5 makes it transparent; the first material, with alpha 1, was not.
    EXPECT_TRUE(unnamed->transparent());
}

TEST(Material, RefusesBadDataNamingFileAndPath) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each row has one fault. A wrong length is blamed on the whole array, a wrong element on its
    // zero-based index: the third value of color is /color/2.
    const Case cases[] = {
        {R"([1, 2])", "m.json: /: expected an object"},
        {R"({"name": "x"})", "m.json: /color: missing"},
        {R"({"color": "red"})", "m.json: /color: expected an array of 3 or 4 numbers"},
        {R"({"color": [1, 1]})", "m.json: /color: expected an array of 3 or 4 numbers"},
        {R"({"color": [1, 1, "1"]})", "m.json: /color/2: expected a number"},
        {R"({"color": [1, 1.5, 1]})", "m.json: /color/1: expected a number from 0 to 1"},
        {R"({"color": [1, 1, 1], "emissive": [1, 1, 1, 1]})",
         "m.json: /emissive: expected an array of 3 numbers"},
        {R"({"color": [1, 1, 1], "unlit": 1})", "m.json: /unlit: expected true or false"},
        {R"({"color": [1, 1, 1], "name": ""})", "m.json: /name: expected a non-empty string"},
        {R"({"color": [1, 1, 1], "colour": [1, 1, 1]})", "m.json: /colour: unknown field"},
        {R"({"color": [1, 1, 1], "texture": 3})", "m.json: /texture: expected a sprite path"},
        {R"({"color": [1, 1, 1], "texture": "sprites/no_such_sprite.png"})",
         "m.json: /texture: sprites/no_such_sprite.png: cannot read image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(Material::fromJson(nlohmann::json::parse(c.json), "m.json", &error));
        // rfind with position 0 is a prefix test, so a message may go on with details, such as the
        // reason an image could not be read.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(Material, LoadsFilesAndReportsBrokenOnes) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("jw_material_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(dir / "good.json") << R"({"color": [0.2, 0.4, 0.6, 1]})";
    std::ofstream(dir / "broken.json") << R"({"color": [0.2, 0.4)";

    std::string error;
    MaterialPtr good = Material::get((dir / "good.json").string(), &error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->name, "good");
    EXPECT_EQ(Material::get((dir / "good.json").string()), good); // cached

    EXPECT_FALSE(Material::load((dir / "broken.json").string(), &error));
    // Searches inside the message, because the temporary folder's path comes before the file name.
    EXPECT_NE(error.find("broken.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(Material::load((dir / "missing.json").string(), &error));
    EXPECT_NE(error.find("missing.json: cannot open file"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(Material, ShippedMaterialsAllLoad) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(JW_ASSET_DIR) / "materials";
    if (!fs::exists(dir)) GTEST_SKIP() << "no materials folder";
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        std::string error;
        // The path is relative to the asset folder, as in scene files. EXPECT lets one run list
        // each broken material.
        EXPECT_TRUE(Material::load("materials/" + e.path().filename().string(), &error)) << error;
    }
}
