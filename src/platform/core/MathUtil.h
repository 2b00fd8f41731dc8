#pragma once
// Conventions of the world: +x is right, +y is up, +z is forward (the walking direction).
// Euler angles are degrees applied z first, then x, then y (q = qy * qx * qz); read back they lie
// in [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace jw {

glm::quat eulerToQuat(glm::vec3 degrees);
glm::vec3 quatToEuler(glm::quat q);
// Normalised linear blend of two rotations (takes the short way round).
glm::quat quatLerp(glm::quat a, glm::quat b, float t);
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Wraps an angle in degrees into (-180, 180].
float wrapDegrees180(float deg);

} // namespace jw
