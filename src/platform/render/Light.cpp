/*
 * Keeps a process-wide list of live lights, which the constructor joins and the destructor leaves,
 * and registers the fields that scene data can set.
 */
#include "platform/render/Light.h"

#include "platform/reflect/Reflect.h"

#include <algorithm>

namespace jw {

namespace {
std::vector<Light*>& registry() {
    static std::vector<Light*> r;
    return r;
}
uint64_t nextOrder = 0;
} // namespace

// The first light gets order 1 and numbers are not reused, so a lower order means an older light.
Light::Light() : order_(++nextOrder) {
    registry().push_back(this);
}

Light::~Light() {
    auto& r = registry();
    r.erase(std::find(r.begin(), r.end(), this));
}

const std::vector<Light*>& Light::all() {
    return registry();
}

JW_REGISTRATION {
    registerComponent<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength)
        .field("skyAmbient", &Light::skyAmbient)
        .field("groundAmbient", &Light::groundAmbient)
        .field("ambientIntensity", &Light::ambientIntensity);
}

} // namespace jw
