/*
 * Checks meshes read from OBJ text, first by calling parseObjMesh directly and then through a
 * scene whose MeshFilter names a file. The same cube text serves both: it has shared corners,
 * quads and two materials, so the parser must split quads into triangles, group them by material
 * and make up normals. Parse errors come back as a null mesh with a message, while a scene that
 * names a missing file is refused with an exception.
 */
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include "platform/render/MeshAsset.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"

#include <gtest/gtest.h>

using namespace jw;

namespace {
// A unit cube written the way modelling tools write it: shared corners, quads, two materials.
const char* kCube = R"(# cube
mtllib cube.mtl
o Cube
v -0.5 -0.5 -0.5
v  0.5 -0.5 -0.5
v  0.5  0.5 -0.5
v -0.5  0.5 -0.5
v -0.5 -0.5  0.5
v  0.5 -0.5  0.5
v  0.5  0.5  0.5
v -0.5  0.5  0.5
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl Paint
f 1/1 4/4 3/3 2/2
f 5/1 6/2 7/3 8/4
f 1/1 2/2 6/3 5/4
f 4/1 8/4 7/3 3/2
f 1/1 5/2 8/3 4/4
usemtl Glass
f 2/1 3/2 7/3 6/4
)";
} // namespace

TEST(MeshAsset, ObjCubeIsClosedOutwardWithSubMeshesPerMaterial) {
    std::string error;
    MeshPtr m = parseObjMesh(kCube, "meshes/cube.obj", &error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->subMeshes.size(), 2u);
    // Each quad becomes two triangles, or 6 indices: five Paint faces give 30, the single Glass
    // face 6.
    EXPECT_EQ(m->subMeshes[0].size(), 5u * 6);
    EXPECT_EQ(m->subMeshes[1].size(), 6u);
    EXPECT_TRUE(primitives::isClosed(*m));
    // The sign matters as much as the size: a cube wound inward would give -1.
    EXPECT_NEAR(primitives::signedVolume(*m), 1.0, 1e-6);
    // No normals in the file: every corner gets its face's flat normal.
    const auto& s = m->subMeshes[1];
    // The Glass face lies at x = 0.5. From corners 2, 3 and 7, the edges (0, 1, 0) and (0, 1, 1)
    // have the cross product (1, 0, 0).
    for (uint32_t i : s)
        EXPECT_EQ(m->normals[i], glm::vec3(1, 0, 0));
}

TEST(MeshAsset, BrokenFilesNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "m.obj:3: face refers to vertex 3 of 2"},
        {"v 0 0\n", "m.obj:1: expected 3 numbers after 'v'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "m.obj:4: a face needs at least 3 corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/x 2 3\n", "m.obj:4: bad face corner '1/x'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2 3\n",
         "m.obj:4: face refers to texture coordinate 1 of 0"},
        {"# nothing\n", "m.obj:0: no faces"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseObjMesh(c.text, "m.obj", &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    // Negative indices count back from the end.
    std::string error;
    // With three vertices read so far, -3 -2 -1 means 1 2 3, which runs counter-clockwise seen
    // from +z.
    MeshPtr tri = parseObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", "m.obj", &error);
    ASSERT_TRUE(tri) << error;
    EXPECT_EQ(tri->normals[0], glm::vec3(0, 0, 1));
}

TEST(MeshAsset, MeshFilterTakesAFileOverItsPrimitive) {
    // Declared before the world, so the temporary files outlive the objects loaded from them.
    test::TempAssets assets;
    assets.write("meshes/cube.obj", kCube);
    test::TestWorld w;
    w.load(R"({"objects": [{"id": 1, "name": "Car", "components": [
        {"type": "MeshFilter", "primitive": "sphere", "mesh": {"asset": "meshes/cube.obj"}}]}]})");
    MeshFilter* mf = w.get<MeshFilter>("Car");
    ASSERT_TRUE(mf && mf->mesh());
    EXPECT_EQ(mf->mesh()->subMeshes.size(), 2u);
    // w is the bounding radius: half the cube's diagonal, about 0.866. The sphere also named in
    // the scene would give 0.5.
    EXPECT_NEAR(mf->localBounds().w, std::sqrt(3.0f) / 2, 1e-5);

    try {
        w.load(R"({"objects": [{"id": 1, "name": "Car", "components": [
            {"type": "MeshFilter", "mesh": {"asset": "meshes/missing.obj"}}]}]})");
        // Reached when load does not throw, which would mean the bad scene was accepted.
        ADD_FAILURE() << "a missing mesh file must refuse the scene";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/mesh"), std::string::npos)
            << e.what();
    }
}
