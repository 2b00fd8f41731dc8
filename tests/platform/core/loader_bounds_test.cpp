// What no authored file can make a loader do: recurse without bound, keep a number its field
// cannot hold, or fail with anything but the file and the JSON path.

#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include "platform/assets/JsonText.h"
#include "platform/assets/SceneIO.h"

#include "support/Shell.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace jw::test {
namespace {

// Reads one JSON value into v under the fixed file f.json and path /x, so the exact text of an
// error can be compared. Gives the first error, or an empty string when there was none. Since v is
// the caller's own variable, a test can check afterwards that a refused read left it alone.
template <class T> std::string readAs(const Json& j, T& v) {
    LoadContext ctx;
    ctx.file = "f.json";
    Codec<T>::read(j, v, ctx, "/x");
    return ctx.errors.empty() ? std::string() : ctx.errors.front();
}

TEST(LoaderBounds, NumbersOutsideTheirFieldAreRefusedAndLeaveTheFieldAlone) {
    int i = 7;
    // 2^32 + 1 cut to 32 bits would be 1, a plausible value, so the range has to be checked before
    // narrowing.
    EXPECT_EQ(readAs(Json(int64_t(1) << 32 | 1), i), "f.json: /x: integer out of range (-2147483648 to 2147483647)");
    EXPECT_EQ(readAs(Json(int64_t(INT32_MIN) - 1), i), "f.json: /x: integer out of range (-2147483648 to 2147483647)");
    EXPECT_EQ(i, 7);
    EXPECT_EQ(readAs(Json(INT32_MIN), i), "");
    EXPECT_EQ(i, INT32_MIN);

    uint32_t u = 7;
    EXPECT_NE(readAs(Json(-1), u), "");
    EXPECT_EQ(readAs(Json(uint64_t(UINT32_MAX)), u), "");
    EXPECT_EQ(u, UINT32_MAX);
    int64_t l = 7;
    // UINT64_MAX reinterpreted as a signed 64-bit number would be -1.
    EXPECT_NE(readAs(Json(UINT64_MAX), l), "");
    EXPECT_EQ(l, 7);

    float f = 1;
    EXPECT_EQ(readAs(Json(1e39), f), "f.json: /x: number out of the range of a float");
    EXPECT_EQ(readAs(Json(-1e39), f), "f.json: /x: number out of the range of a float");
    EXPECT_EQ(f, 1);
    // Just under the largest finite float, about 3.4028e38, so the limit refuses 1e39 without
    // costing usable range.
    EXPECT_EQ(readAs(Json(3.4e38), f), "");
    double d = 1;
    EXPECT_EQ(readAs(Json(1e39), d), "");
    EXPECT_EQ(d, 1e39);

    glm::vec3 v(1);
    // The path gains the index of the bad element. Element 0 was a valid 0, yet v.x must still be
    // 1: a vector is stored whole or not at all.
    EXPECT_EQ(readAs(Json::parse("[0, 1e39, 0]"), v), "f.json: /x/1: number out of the range of a float");
    EXPECT_EQ(v, glm::vec3(1));
}

// Repeats open and close depth times around inner: depth 2 with brackets gives [[]]. Objects need
// an inner value, because a key with nothing after it is not valid JSON.
std::string nested(int depth, const char* open, const char* close, const char* inner = "") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// An empty result means the text was accepted. Just AssetError is caught, so any other exception
// type escapes and fails the test.
std::string refusal(const std::string& text) {
    try {
        checkJsonText(text, "f.json");
    } catch (const AssetError& e) {
        return e.what();
    }
    return "";
}

TEST(LoaderBounds, TextIsRefusedPastItsLimitsWithThePath) {
    EXPECT_EQ(refusal(nested(kMaxJsonDepth, "{\"a\":", "}", "1")), "");
    EXPECT_EQ(refusal(nested(kMaxJsonDepth + 1, "{\"a\":", "}", "1")),
              "f.json: /a/a/a/a/a/a/a/a/.../a/a/a/a/a/a: nested more than 1024 levels deep");
    // This text breaks both depth limits; the array limit, being the lower, is the one reported.
    // Long paths are shortened to their first eight and last six steps.
    EXPECT_EQ(refusal(nested(100000, "[", "]")), "f.json: /0/0/0/0/0/0/0/0/.../0/0/0/0/0/0: arrays nested more than 64 deep");
    EXPECT_EQ(refusal(nested(kMaxArrayDepth, "[", "]")), "");
    // Path keys use JSON Pointer escapes: ~ becomes ~0 and / becomes ~1, so b~/c reads b~0~1c.
    EXPECT_EQ(refusal(R"({"a": [1, 2, {"b~/c": 1e999}]})"), "f.json: /a/2/b~0~1c: number out of range (1e999)");
    EXPECT_EQ(refusal(R"([1, 2, -1e400])"), "f.json: /2: number out of range (-1e400)");
    // rfind with position 0 is a prefix test, leaving the rest of the parser's message open.
    EXPECT_EQ(refusal("{\"a\": tru}").rfind("f.json: not valid JSON (parse error at line 1", 0), 0u);
    EXPECT_EQ(refusal(""), "f.json: not valid JSON (parse error at line 1, column 1: syntax error while parsing value - "
                           "unexpected end of input; expected '[', '{', or a literal)");
}

TEST(LoaderBounds, ObjectsNestDownToTheLimitAndNoFurther) {
    TestWorld world;
    TempAssets a;
    a.write("scenes/Ok.scene.json", nestedSceneJson(kMaxChildDepth));
    a.write("scenes/Deep.scene.json", nestedSceneJson(kMaxChildDepth + 1));
    a.write("scenes/Deeper.scene.json", nestedSceneJson(20000));
    EXPECT_TRUE(validateSceneFile("scenes/Ok.scene.json").empty());
    const auto one = validateSceneFile("scenes/Deep.scene.json");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NE(one[0].find("/children: more than 256 levels of children"), std::string::npos) << one[0];
    const auto two = validateSceneFile("scenes/Deeper.scene.json");
    ASSERT_EQ(two.size(), 1u);
    // At 20000 levels the text's own depth limit answers, before the limit on children is
    // reported.
    EXPECT_NE(two[0].find("nested more than 1024 levels deep"), std::string::npos) << two[0];
    // The deepest allowed scene loads, saves and goes away again.
    Scene& s = *Engine::get().loadSceneFileNow("scenes/Ok.scene.json", false);
    EXPECT_EQ(s.objectCount(), size_t(kMaxChildDepth));
    const Json saved = Json::parse(saveSceneText(s));
    const Json* o = &saved["objects"][0];
    int depth = 1;
    // The root object already counts as level 1, so a chain of 256 objects takes 255 steps down.
    for (; o->contains("children"); ++depth) o = &(*o)["children"][0];
    EXPECT_EQ(depth, kMaxChildDepth);
}

} // namespace
} // namespace jw::test
