#pragma once
// The two GL dialects the renderer speaks: desktop OpenGL 3.3 core (through libepoxy) and, in the
// browser, WebGL 2 (OpenGL ES 3.0). Everything that differs between them is one of the switches
// below; the rest of the renderer is the same code for both.

#ifdef __EMSCRIPTEN__
#define JW_GLES 1
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace jw::gl {

#ifdef JW_GLES
// Every shader's first lines. ES wants the precision of floats, ints and shadow samplers spelt out.
inline constexpr const char* kShaderHeader = "#version 300 es\n"
                                             "precision highp float;\n"
                                             "precision highp int;\n"
                                             "precision highp sampler2DShadow;\n";
// ES has no multisample textures (nor sampler2DMS): the multisampled picture is a renderbuffer,
// resolved by a blit instead of our own averaging pass.
inline constexpr bool kMultisampleTextures = false;
// ES has no texture swizzle: one-channel coverage is uploaded as four equal channels instead.
inline constexpr bool kTextureSwizzle = false;
// A 24-bit depth texture takes unsigned ints in ES, floats only on the desktop.
inline constexpr GLenum kDepthTextureType = GL_UNSIGNED_INT;
inline int contextVersion() {
    return 33;
} // an ES 3.0 context does all the renderer asks
inline constexpr const char* kOverlayShaderVersion = "#version 300 es";
// The context asked of SDL. The canvas needs alpha: the resolve blits from an RGBA8 target, and
// WebGL refuses a blit between formats.
inline constexpr int kContextMajor = 3, kContextMinor = 0, kContextProfile = 0x0004; // ES
inline constexpr int kWindowAlphaBits = 8;
#else
inline constexpr const char* kShaderHeader = "#version 330 core\n";
inline constexpr bool kMultisampleTextures = true;
inline constexpr bool kTextureSwizzle = true;
inline constexpr GLenum kDepthTextureType = GL_FLOAT;
inline int contextVersion() {
    return epoxy_gl_version();
}
inline constexpr const char* kOverlayShaderVersion = "#version 330 core";
inline constexpr int kContextMajor = 3, kContextMinor = 3, kContextProfile = 0x0001; // core
inline constexpr int kWindowAlphaBits = 0; // SDL's default
#endif

} // namespace jw::gl

#ifdef JW_GLES
// Names ES 3.0 lacks, for the desktop's side of the switches above, which the browser never takes.
#define GL_TEXTURE_2D_MULTISAMPLE 0x9100
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
inline void glTexImage2DMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean) {}
#endif
