// Every knife of the built levels, dropped onto its street for a while: each cut it makes splits
// the car into two halves that both hold part of the car. A cut made too early (when the nose
// first touches the thin blade) leaves an empty half and slides the whole car aside.

#include "hazards/ObjectTrigger.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace jw::test {
namespace {

size_t triangles(SceneObject* o) {
    MeshFilter* f = o ? o->GetComponent<MeshFilter>() : nullptr;
    return f && f->mesh() ? f->mesh()->triangleCount() : 0;
}

TEST(KnifeLevels, EveryCutLeavesTwoHalvesThatHoldTriangles) {
    int levelsWithKnives = 0, cuts = 0;
    for (int index = 1; index < SceneManager::sceneCountInBuildSettings(); ++index) {
        TestWorld w;
        Scene& level = w.loadIndex(index);
        std::vector<ObjectTrigger*> pads;
        std::vector<SceneObject*> objects;
        level.collect(objects);
        for (SceneObject* o : objects)
            if (auto* t = o->GetComponent<ObjectTrigger>())
                if (t->objectTrigger == ObjectTrigger::TriggerType::Slicher) pads.push_back(t);
        if (pads.empty()) continue;
        ++levelsWithKnives;
        SCOPED_TRACE(level.name());
        w.frames(2);
        for (ObjectTrigger* p : pads) p->ActivateSlicher(); // as if the player stood on the pad

        std::set<SceneObject*> seen;
        for (int f = 0; f < 60 * 25; ++f) {
            w.frame();
            std::vector<SceneObject*> all;
            level.collect(all);
            for (SceneObject* o : all) {
                const std::string& n = o->name();
                if (n.size() < 6 || n.compare(n.size() - 6, 6, ".above") != 0 || !seen.insert(o).second)
                    continue;
                // The model keeps the near half under its own name, next to the new piece; a
                // part's far half rides on the piece instead (and may rightly be empty: a wheel
                // wholly on one side).
                Transform* parent = o->transform().parent();
                const std::string model = n.substr(0, n.size() - 6);
                SceneObject* near = nullptr;
                for (int i = 0; parent && i < parent->childCount(); ++i)
                    if (parent->GetChild(i)->gameObject().name() == model)
                        near = &parent->GetChild(i)->gameObject();
                if (!near) continue;
                ++cuts;
                EXPECT_GT(triangles(o), 0u) << "an empty far half at frame " << f;
                EXPECT_GT(triangles(near), 0u) << "an empty near half at frame " << f;
            }
        }
    }
    EXPECT_GT(levelsWithKnives, 0) << "no level has a knife: the test checks nothing";
    EXPECT_GT(cuts, 0) << "no knife cut anything";
}

} // namespace
} // namespace jw::test
