#include "platform/render/gl/GlInternal.h"

#include <string>

namespace jw {

// ---------------------------------------------------------------- [SECTION] shaders

// Lighting is done in linear space (colours are authored in sRGB) and written back as sRGB.
// The light "wraps" a little past the terminator and the ambient is a two-colour sky/ground
// blend: soft, toy-like shading that reads well on small screens.
// Geometry arrives in world space (see the world pass); each vertex names its material's slot
// in uMaterials: colour (sRGB, alpha), then emissive with the unlit flag in w.
const char* kWorldVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in uint aMaterial;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out uint vMaterial;
void main() {
    vWorld = aPos;
    vNormal = aNormal;
    vUv = aUv;
    vMaterial = aMaterial;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kWorldFs = R"(in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in uint vMaterial;
uniform mat4 uLightViewProj;
uniform vec4 uMaterials[128];
uniform bool uHasTex, uShadows;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
// Colours that reach the shader already linear: materials, light, ambients, fog. Software GL
// would otherwise raise each of them to the power 2.2 again at every pixel.
uniform vec3 uLightDir, uLightColor, uSkyAmb, uGroundAmb, uCamPos, uFogColor;
uniform float uAmbient, uShadowStrength;
uniform vec2 uFog, uShadowTexel;
out vec4 frag;

vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }

float shadowAt(vec3 n, float ndl) {
    if (!uShadows) return 1.0;
    // The light's projection is orthographic: no divide, and per pixel it is exact.
    vec3 p = (uLightViewProj * vec4(vWorld, 1.0)).xyz * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0025, 0.0006, clamp(ndl, 0.0, 1.0));
    // Four filtered lookups half a texel round the point: each compares the 2x2 texels around
    // it, together a 3x3 tent.
    float sum = 0.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sum += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - 0.5) * uShadowTexel, p.z - bias));
    float lit = sum * 0.25;
    // Fade out towards the edge of the shadowed area instead of stopping at a line.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit, fade);
}

void main() {
    vec4 base = uMaterials[2u * vMaterial];
    vec4 glow = uMaterials[2u * vMaterial + 1u];
    if (uHasTex) {
        vec4 t = texture(uTex, vec2(vUv.x, 1.0 - vUv.y));
        base *= vec4(toLinear(t.rgb), t.a);
    }
    vec3 albedo = base.rgb;
    vec3 col = albedo;
    if (glow.w < 0.5) {
        vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
        float ndl = dot(n, -uLightDir);
        float direct = max((ndl + 0.2) / 1.2, 0.0);
        float sh = 1.0 - uShadowStrength * (1.0 - shadowAt(n, ndl));
        vec3 hemi = mix(uGroundAmb, uSkyAmb, n.y * 0.5 + 0.5);
        col = albedo * (uLightColor * direct * sh + hemi * uAmbient);
    }
    col += glow.rgb;
    float fog = clamp((distance(vWorld, uCamPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    col = mix(col, uFogColor, fog * fog * (3.0 - 2.0 * fog));
    frag = vec4(pow(col, vec3(1.0 / 2.2)), base.a);
}
)";

const char* kShadowVs = R"(layout(location = 0) in vec3 aPos;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * vec4(aPos, 1.0); }
)";

const char* kShadowFs = R"(void main() {}
)";

// A full-screen triangle; each pixel looks up its view ray and blends horizon to zenith.
const char* kSkyVs = R"(out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0); // on the far plane: the sky is drawn behind what is there
}
)";

const char* kSkyFs = R"(in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon, uTop, uCamPos;
out vec4 frag;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(uHorizon, uTop, pow(up, 0.55));
    c = mix(c, uHorizon * 0.92, clamp(-dir.y * 4.0, 0.0, 1.0)); // below the horizon
    frag = vec4(c, 1.0);
}
)";

// Averages the samples of the multisampled picture. It is our own pass rather than a blit so
// software GL finds it in its shader cache: its built-in resolve shader is compiled afresh at
// every start, a tenth of the time to the first frame.
const char* kResolveFs = R"(uniform sampler2DMS uPicture;
uniform int uSamples;
out vec4 frag;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < uSamples; ++i) sum += texelFetch(uPicture, p, i);
    frag = sum / float(uSamples);
}
)";

namespace {

GLuint compileStage(GLenum type, const char* src, const char* name, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {gl::kShaderHeader, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string(name) + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GLuint compileProgram(const char* name, const char* vs, const char* fs, std::string* error) {
    GLuint v = compileStage(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = compileStage(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string(name) + " program: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace jw
