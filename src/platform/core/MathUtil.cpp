/*
 * Converts between Euler degrees and quaternions, and blends rotations and wraps angles.
 */
#include "platform/core/MathUtil.h"

#include <cmath>

namespace jw {

glm::quat eulerToQuat(glm::vec3 d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 quatToEuler(glm::quat q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto R = [&](int r, int c) { return m[c][r]; }; // glm is column-major
    // For this rotation order R(1, 2) is -sin(x); the clamp keeps rounding from pushing asin out
    // of its domain into NaN.
    const float sx = glm::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else { // looking straight up or down: fold z into y
        // Here y and z turn about the same axis, so only their combination can be recovered: (90,
        // 30, 10) reads back as about (90, 20, 0).
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0;
    }
    glm::vec3 e = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        e[i] = std::fmod(e[i], 360.0f);
        if (e[i] < 0) e[i] += 360.0f;
        if (e[i] >= 359.9999f) e[i] = 0; // keep -0.00001 from reading as 360
    }
    return e;
}

glm::quat quatLerp(glm::quat a, glm::quat b, float t) {
    // q and -q are the same rotation; flipping one gives the short way.
    if (glm::dot(a, b) < 0) b = -b;
    glm::quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                a.z + (b.z - a.z) * t);
    const float len = std::sqrt(glm::dot(r, r));
    // A blend of almost no length cannot be normalised, so it becomes the identity.
    return len > 1e-12f ? r / len : glm::quat(1, 0, 0, 0);
}

float wrapDegrees180(float deg) {
    float d = std::fmod(deg, 360.0f);
    // 270 becomes -90, and -180 becomes 180.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

} // namespace jw
