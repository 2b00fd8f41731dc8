/*
 * Turns the frame's interface commands into textured quads and draws them. initUi has to succeed
 * first, since it makes the program, vertex array and buffers that drawUi uses. For each command
 * drawUi works out corners, texture coordinates and position within the rect, and pushQuad adds
 * them to a vertex list and a list of index ranges, one range per run of equal texture. The quads
 * are uploaded only after the last command, then drawn range by range. The GL buffers outlive the
 * frame and only grow.
 */
#include "platform/render/gl/GlInternal.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

// The interface pass: quads in window pixels, batched while the texture stays the same, drawn
// in command order with premultiplied alpha. Images, glyphs and plain rects share a few packed
// textures, so a whole screen is usually one batch. Fills (bars, radial meters) are cut in the
// fragment shader from coordinates across the command's rect, so they work with 9-slicing and
// rotation alike and get anti-aliased edges.

namespace jw {

namespace {

// Pixels count from the top left with y down, so y is flipped for GL: on an 800x600 screen (0, 0)
// becomes (-1, 1) and (800, 600) becomes (1, -1). The fill is flat because it carries codes that
// must not be interpolated.
const char* kUiVs = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aFill;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vFill;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vFill = aFill;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The sample is multiplied as it is, so textures must already hold premultiplied colour. `inside`
// gives half coverage exactly on the fill's edge: for a bar 100 pixels wide filled to 0.25, w is
// 0.01, so the pixel at 0.245 gets 1 and the one at 0.255 gets 0.
const char* kUiFs = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vFill;
uniform sampler2D uTex;
out vec4 frag;
const float TAU = 6.28318531;
float inside(float v, float w) { return clamp(v / max(w, 1e-5) + 0.5, 0.0, 1.0); }
void main() {
    // Text reads only the full-size level, as from a texture without smaller ones; both are
    // sampled outside the choice so that the mipmapped one keeps its own derivatives.
    vec4 mipped = texture(uTex, vUv);
    vec4 sharp = textureLod(uTex, vUv, 0.0);
    vec4 c = (vFill.x < -0.5 ? sharp : mipped) * vec4(vColor.rgb * vColor.a, vColor.a);
    int mode = int(vFill.x + 0.5); // text's -1 reads as 0: no fill
    float amount = vFill.y;
    int origin = int(vFill.z + 0.5); // 0 left, 1 right, 2 bottom, 3 top
    if (mode != 0 && amount <= 0.0) discard;
    if (mode == 1) {
        float x = origin == 1 ? 1.0 - vLocal.x : vLocal.x;
        c *= inside(amount - x, fwidth(vLocal.x));
    } else if (mode == 2) {
        float y = origin == 3 ? vLocal.y : 1.0 - vLocal.y;
        c *= inside(amount - y, fwidth(vLocal.y));
    } else if (mode == 3 && amount < 1.0) {
        vec2 d = vec2(vLocal.x - 0.5, 0.5 - vLocal.y);
        float a = atan(d.y, d.x);
        float start = origin == 2 ? -0.25 * TAU : origin == 1 ? 0.0 : origin == 3 ? 0.25 * TAU : 0.5 * TAU;
        float rel = vFill.w > 0.5 ? start - a : a - start;
        rel = mod(rel, TAU) / TAU;
        // Edge width from the pixel footprint at this radius, not from fwidth(rel), which would
        // smear along the seam where rel jumps from 1 back to 0.
        float w = length(fwidth(vLocal)) / (TAU * max(length(d), 1e-3));
        c *= inside(amount - rel, w);
    }
    frag = c;
}
)";

// `c` and `s` are the angle's cosine and sine. As y points down, a positive angle turns clockwise
// on screen: at 90 degrees (1, 0) goes to (0, 1), which is below the pivot.
glm::vec2 rotateAround(glm::vec2 p, glm::vec2 pivot, float c, float s) {
    glm::vec2 d = p - pivot;
    return pivot + glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c);
}

} // namespace

bool GlRenderer::Impl::initUi(std::string* error) {
    uiProg = compileProgram("interface", kUiVs, kUiFs, error);
    if (!uiProg) return false;
    uu.screen = glGetUniformLocation(uiProg, "uScreen");
    uu.tex = glGetUniformLocation(uiProg, "uTex");
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiEbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // The vertex array remembers this binding, so drawUi gets the index buffer back just by
    // binding uiVao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
    const GLsizei stride = sizeof(UiVertex);
    auto attr = [&](GLuint i, int n, size_t offset) {
        glEnableVertexAttribArray(i);
        // Each attribute keeps the buffer bound to GL_ARRAY_BUFFER at this call, so uiVbo must be
        // bound before; the pointer is really a byte offset into it.
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    // These numbers must agree with the layout locations in kUiVs.
    attr(0, 2, offsetof(UiVertex, pos));
    attr(1, 2, offsetof(UiVertex, uv));
    attr(2, 4, offsetof(UiVertex, color));
    attr(3, 2, offsetof(UiVertex, local));
    attr(4, 4, offsetof(UiVertex, fill));
    glBindVertexArray(0);
    return true;
}

// The four points must go round the outline in order, because the index pattern cuts each quad
// along the line from corner 0 to corner 2. Only the last batch can be extended: textures A, B, A
// give three batches, as merging the two A's would break the drawing order.
void GlRenderer::Impl::pushQuad(GLuint tex, const glm::vec2 corners[4], const glm::vec2 uvs[4],
                                const glm::vec2 locals[4], glm::vec4 color, glm::vec4 fill) {
    // Counted before the vertices are added: with 12 vertices stored this is quad 3, whose indices
    // start at 18.
    uint32_t quad = uint32_t(uiVerts.size() / 4);
    if (uiBatches.empty() || uiBatches.back().texture != tex)
        uiBatches.push_back({tex, quad * 6, 0});
    uiBatches.back().indexCount += 6;
    for (int i = 0; i < 4; ++i)
        uiVerts.push_back({corners[i], uvs[i], color, locals[i], fill});
}

void GlRenderer::Impl::drawUi(const RenderFrame& frame, glm::ivec2 size) {
    uiVerts.clear();
    uiBatches.clear();
    Font* font = nullptr;
    // Kept apart from the pointer so that a lookup that found no font is not repeated for every
    // text command.
    bool fontLooked = false;

    for (const UiCommand& cmd : frame.ui) {
        const PixelRect& r = cmd.rect;
        glm::vec2 pivot = r.min() + cmd.pivot * glm::vec2(r.w, r.h);
        float rad = glm::radians(cmd.rotation), cr = std::cos(rad), sr = std::sin(rad);
        bool rotated = cmd.rotation != 0;
        // Without rotation the point is passed on untouched, since subtracting and adding the
        // pivot could round it off its pixel.
        auto place = [&](glm::vec2 p) { return rotated ? rotateAround(p, pivot, cr, sr) : p; };
        // Takes the point before rotation, so a fill turns with its rect. A rect without width or
        // height gives 0 instead of dividing by zero.
        auto local = [&](glm::vec2 p) {
            return glm::vec2(r.w != 0 ? (p.x - r.x) / r.w : 0, r.h != 0 ? (p.y - r.y) / r.h : 0);
        };

        if (cmd.kind == UiCommand::Kind::Image) {
            if (cmd.color.a <= 0) continue;
            // The enumerators travel as plain numbers and must match the shader's codes: fill 1, 2
            // and 3 for the modes, origin 0 to 3.
            glm::vec4 fill(float(cmd.fill), std::clamp(cmd.fillAmount, 0.0f, 1.0f),
                           float(cmd.fillOrigin), cmd.fillClockwise ? 1.0f : 0.0f);
            if (cmd.fill != FillMethod::None && cmd.fillAmount <= 0) continue;
            // The rows and columns of a 9-slice grid (or just the outer edges).
            float xs[4], ys[4], us[4], vs[4];
            int cells = 1;
            xs[0] = r.x, xs[3] = r.x + r.w, ys[0] = r.y, ys[3] = r.y + r.h;
            us[0] = cmd.uv.x, us[3] = cmd.uv.z, vs[0] = cmd.uv.y, vs[3] = cmd.uv.w;
            const Sprite* sp = cmd.sprite.get();
            if (cmd.sliced && sp && sp->sliced()) {
                cells = 3;
                glm::vec4 b = sp->border * cmd.borderScale; // left, top, right, bottom in pixels
                // A rect smaller than its corners shrinks the corners rather than overlapping them.
                float kx = b.x + b.z > r.w && b.x + b.z > 0 ? r.w / (b.x + b.z) : 1.0f;
                float ky = b.y + b.w > r.h && b.y + b.w > 0 ? r.h / (b.y + b.w) : 1.0f;
                // With borders of 16 on both sides and a rect 20 wide, kx is 0.625: both corners
                // become 10 wide, the middle column has no width and is skipped below.
                xs[1] = r.x + b.x * kx, xs[2] = r.x + r.w - b.z * kx;
                ys[1] = r.y + b.y * ky, ys[2] = r.y + r.h - b.w * ky;
                float du = cmd.uv.z - cmd.uv.x, dv = cmd.uv.w - cmd.uv.y;
                // The texture is cut at the unscaled border, since borderScale changes only the
                // size on screen. A border of 16 on a sprite 64 wide cuts at a quarter of the uv
                // range.
                us[1] = cmd.uv.x + sp->border.x / sp->width * du,
                us[2] = cmd.uv.z - sp->border.z / sp->width * du;
                vs[1] = cmd.uv.y + sp->border.y / sp->height * dv,
                vs[2] = cmd.uv.w - sp->border.w / sp->height * dv;
            } else {
                xs[1] = xs[3], ys[1] = ys[3], us[1] = us[3], vs[1] = vs[3];
            }
            // How much the image shrinks at most, cell by cell: it picks the texture.
            float shrink = 0;
            // Source pixels per screen pixel, the larger of both axes: a whole sprite 256 wide
            // drawn 64 wide gives 4. Cells without size are left out, as they draw nothing and
            // would divide by zero.
            if (sp) {
                for (int i = 0; i < cells; ++i) {
                    int i0 = cells == 1 ? 0 : i, i1 = cells == 1 ? 3 : i + 1;
                    if (xs[i1] - xs[i0] > 0)
                        shrink = std::max(shrink, std::abs(us[i1] - us[i0]) * float(sp->width) /
                                                      (xs[i1] - xs[i0]));
                    if (ys[i1] - ys[i0] > 0)
                        shrink = std::max(shrink, std::abs(vs[i1] - vs[i0]) * float(sp->height) /
                                                      (ys[i1] - ys[i0]));
                }
            }
            AtlasPlace at = sp ? interfaceImage(cmd.sprite, shrink) : AtlasPlace{};
            // Plain rects join whatever batch is open: every shared texture has some white.
            if (!at.texture) at = plainPlace(uiBatches.empty() ? 0 : uiBatches.back().texture);
            for (int j = 0; j < cells; ++j) {
                int j0 = cells == 1 ? 0 : j, j1 = cells == 1 ? 3 : j + 1;
                if (ys[j1] - ys[j0] <= 0) continue;
                for (int i = 0; i < cells; ++i) {
                    int i0 = cells == 1 ? 0 : i, i1 = cells == 1 ? 3 : i + 1;
                    if (xs[i1] - xs[i0] <= 0) continue;
                    glm::vec2 p[4] = {
                        {xs[i0], ys[j0]}, {xs[i1], ys[j0]}, {xs[i1], ys[j1]}, {xs[i0], ys[j1]}};
                    glm::vec2 uv[4] = {
                        {us[i0], vs[j0]}, {us[i1], vs[j0]}, {us[i1], vs[j1]}, {us[i0], vs[j1]}};
                    glm::vec2 lc[4], c[4];
                    // `local` must see the unrotated corner. The uv is then moved from the image's
                    // own range into its place in the shared texture: with offset 0.5 and scale
                    // 0.25, u = 1 lands at 0.75.
                    for (int k = 0; k < 4; ++k)
                        lc[k] = local(p[k]), c[k] = place(p[k]), uv[k] = at.offset + uv[k] * at.scale;
                    pushQuad(at.texture, c, uv, lc, cmd.color, fill);
                }
            }
        } else {
            // Text with zero alpha is dropped together with its shadow, whose alpha is scaled by
            // the text's.
            if (cmd.textLength == 0 || cmd.color.a <= 0) continue;
            if (!fontLooked) font = Font::defaultFont(), fontLooked = true;
            if (!font) continue;
            glyphScratch.clear();
            font->layout(frame.textOf(cmd), cmd.fontSize, r, cmd.hAlign, cmd.vAlign, cmd.wrap,
                         glyphScratch);
            // Shadow and text share this one place, so a command adds at most one batch.
            const AtlasPlace at = glyphTexture(*font, Font::atlasSizeFor(cmd.fontSize));
            // The offset is applied before rotation, so a shadow turns with its text.
            auto emit = [&](glm::vec2 offset, glm::vec4 color) {
                for (const GlyphQuad& q : glyphScratch) {
                    glm::vec2 p[4] = {q.p0 + offset,
                                      {q.p1.x + offset.x, q.p0.y + offset.y},
                                      q.p1 + offset,
                                      {q.p0.x + offset.x, q.p1.y + offset.y}};
                    glm::vec2 uv[4] = {q.uv0, {q.uv1.x, q.uv0.y}, q.uv1, {q.uv0.x, q.uv1.y}};
                    glm::vec2 lc[4], c[4];
                    for (int k = 0; k < 4; ++k)
                        lc[k] = local(p[k]), c[k] = place(p[k]), uv[k] = at.offset + uv[k] * at.scale;
                    pushQuad(at.texture, c, uv, lc, color, glm::vec4(-1, 0, 0, 0));
                }
            };
            // The shadow goes first so the text covers it. Its offset is in font sizes: 0.05 at
            // size 40 is 2 pixels.
            if (cmd.shadowColor.a > 0)
                emit(cmd.shadowOffset * cmd.fontSize,
                     cmd.shadowColor * glm::vec4(1, 1, 1, cmd.color.a));
            emit(glm::vec2(0), cmd.color);
        }
    }
    // Stands before the early return, so it runs even in a frame without quads, and before any
    // batch is drawn.
    atlasFinish();
    if (uiVerts.empty()) return;
    size_t quads = uiVerts.size() / 4;
    stats->uiQuads = int(quads);

    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    if (uiVerts.size() > uiVboCapacity) {
        // Capacity counts vertices, not bytes. At least doubling it keeps a slowly growing
        // interface from reallocating every frame: 1100 vertices against a capacity of 1000 make
        // it 2000.
        uiVboCapacity = std::max(uiVerts.size(), uiVboCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVboCapacity * sizeof(UiVertex)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(uiVerts.size() * sizeof(UiVertex)),
                    uiVerts.data());
    // The indices depend only on the quad's number, so they are rewritten only when the buffer
    // grows. This needs uiVao bound, as that selects uiEbo.
    if (quads > uiQuadCapacity) {
        uiQuadCapacity = std::max(quads, uiQuadCapacity * 2);
        std::vector<uint32_t> idx(uiQuadCapacity * 6);
        for (uint32_t q = 0; q < uiQuadCapacity; ++q) {
            // Two triangles per quad: quad 1 gives 4, 5, 6 and 4, 6, 7.
            const uint32_t b = q * 4, pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(pattern, pattern + 6, idx.begin() + q * 6);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }

    // Depth is neither tested nor written, so command order alone decides what covers what.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The colour is already multiplied by its alpha in the shader, hence GL_ONE for the source;
    // GL_SRC_ALPHA would apply it twice and darken soft edges.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProg);
    glUniform2f(uu.screen, float(size.x), float(size.y));
    glUniform1i(uu.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : uiBatches) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
        ++stats->drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Depth clears obey this mask, and drawWorld clears the shadow map before setting the mask
    // itself, so leaving it off would keep old shadow depths.
    glDepthMask(GL_TRUE);
}

} // namespace jw
