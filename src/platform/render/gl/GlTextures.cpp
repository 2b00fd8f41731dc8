#include "platform/render/gl/GlInternal.h"

#include "platform/core/Log.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <numeric>

namespace jw {

// ---------------------------------------------------------------- [SECTION] GPU copies of sprites

namespace {
// The next mip level of an RGBA8 image: each texel averages the 2 x 2 block above it (an odd
// last row or column folds into its neighbour's block).
void halveImage(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst) {
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    dst.assign(size_t(nw) * nh * 4, 0);
    for (int y = 0; y < nh; ++y) {
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return unsigned(src[(size_t(py) * w + px) * 4 + c]); };
                dst[(size_t(y) * nw + x) * 4 + c] =
                    uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
}

bool drawable(const SpritePtr& s) {
    return s && s->width > 0 && s->height > 0 &&
           s->pixels.size() >= size_t(s->width) * s->height * 4;
}

// Premultiplied on upload: filtering then never drags the colour of invisible pixels into the
// edges of a shape (the dark fringe around straight-alpha sprites).
std::vector<uint8_t> premultiplied(const Sprite& s) {
    std::vector<uint8_t> pre(size_t(s.width) * s.height * 4);
    for (size_t i = 0; i < pre.size(); i += 4) {
        unsigned a = s.pixels[i + 3];
        pre[i] = uint8_t((s.pixels[i] * a + 127) / 255);
        pre[i + 1] = uint8_t((s.pixels[i + 1] * a + 127) / 255);
        pre[i + 2] = uint8_t((s.pixels[i + 2] * a + 127) / 255);
        pre[i + 3] = uint8_t(a);
    }
    return pre;
}

// An RGBA8 image and all its smaller levels into the bound texture, filtered across levels.
void uploadWithLevels(std::vector<uint8_t> pre, int w, int h) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The smaller levels are made here rather than by glGenerateMipmap: software GL compiles a
    // shader for that on first use, which alone cost the first frame a tenth of a second.
    int level = 0;
    std::vector<uint8_t> next;
    for (;;) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pre.data());
        if (w == 1 && h == 1) break;
        halveImage(pre, w, h, next);
        pre.swap(next);
        w = std::max(w / 2, 1), h = std::max(h / 2, 1), ++level;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A font's coverage, read as premultiplied white so that glyphs go through the sprite path
// unchanged. Text never uses smaller levels.
void uploadCoverage(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> alpha(size_t(w) * h);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = rgba[i * 4 + 3];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!gl::kTextureSwizzle) { // no swizzle: the coverage goes into all four channels itself
        std::vector<uint8_t> four(alpha.size() * 4);
        for (size_t i = 0; i < alpha.size(); ++i)
            std::memset(&four[i * 4], alpha[i], 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, four.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
    if (gl::kTextureSwizzle) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

// In the shared textures an image keeps levels 0 to kKeptLevels exactly as its own texture
// would have them: its slot starts and ends on multiples of kCell, so each of those levels of
// it lands on whole texels, and the margin of copied edge texels around it is still one texel
// wide at the last kept level (all that filtering reaches). Levels below are made from the
// whole texture and blend neighbours; only an image shown at a sixteenth of its size or less
// reads them.
constexpr int kKeptLevels = 4;
constexpr int kCell = 1 << kKeptLevels;
constexpr int kMargin = kCell;

int roundUp(int v, int to) {
    return (v + to - 1) / to * to;
}

int sharedPageSize(int wanted) {
    if (wanted <= 0) return 0;
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    int s = 64;
    while (s < wanted && s * 2 <= most)
        s *= 2;
    return s;
}

// Levels 0..kKeptLevels of `image` (w x h, premultiplied) into `slot` of the bound texture,
// its edges stretched out to the slot's sides; the last of them also into `low`.
void writeSlot(std::vector<uint8_t> image, int w, int h, glm::ivec4 slot, std::vector<uint8_t>& low,
               int lowSize) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> texels, next;
    for (int k = 0; k <= kKeptLevels; ++k) {
        const int sx = slot.x >> k, sy = slot.y >> k, sw = slot.z >> k, sh = slot.w >> k;
        const int margin = kMargin >> k;
        texels.resize(size_t(sw) * sh * 4);
        for (int y = 0; y < sh; ++y) {
            const int iy = std::clamp(y - margin, 0, h - 1);
            for (int x = 0; x < sw; ++x) {
                const int ix = std::clamp(x - margin, 0, w - 1);
                std::memcpy(&texels[(size_t(y) * sw + x) * 4], &image[(size_t(iy) * w + ix) * 4], 4);
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, k, sx, sy, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        if (k == kKeptLevels) {
            for (int y = 0; y < sh; ++y)
                std::memcpy(&low[(size_t(sy + y) * lowSize + sx) * 4], &texels[size_t(y) * sw * 4],
                            size_t(sw) * 4);
            break;
        }
        halveImage(image, w, h, next);
        image.swap(next);
        w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    }
}

// Puts `page` in the first free entry of `pages`.
int adopt(std::vector<AtlasPage>& pages, AtlasPage&& page) {
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].id) {
            pages[i] = std::move(page);
            return int(i);
        }
    pages.push_back(std::move(page));
    return int(pages.size() - 1);
}

// A new shared texture of `size` texels on a side, cleared, with its block of white.
int openPage(std::vector<AtlasPage>& pages, int size) {
    AtlasPage p;
    p.size = size;
    glGenTextures(1, &p.id);
    glBindTexture(GL_TEXTURE_2D, p.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Left unwritten: filtering never reaches past an image's margin in the levels kept exactly,
    // and the smaller levels are written whole from `low`. Clearing 21 MB of levels cost the
    // first frame 50 ms with software GL.
    int level = 0;
    for (int s = size;; s /= 2, ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (s == 1) break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const int low = size >> kKeptLevels;
    p.low.assign(size_t(low) * low * 4, 0);
    p.shelves.push_back({0, kCell, kCell});
    p.plain = {0, 0, kCell, kCell};
    writeSlot(std::vector<uint8_t>(4, 255), 1, 1, p.plain, p.low, low);
    p.lowChanged = true;
    return adopt(pages, std::move(p));
}

// A slot of sw x sh texels in one of the shared textures (a new one when none has room): a
// given-back slot that fits best, else the lowest shelf it fits on, else a new shelf.
int allocate(std::vector<AtlasPage>& pages, int size, int sw, int sh, glm::ivec4& slot) {
    int page = -1;
    size_t at = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].size) continue;
        const auto& f = pages[i].free;
        for (size_t j = 0; j < f.size(); ++j)
            if (f[j].z >= sw && f[j].w >= sh &&
                (page < 0 || f[j].z * f[j].w < pages[page].free[at].z * pages[page].free[at].w))
                page = int(i), at = j;
    }
    if (page >= 0) {
        slot = pages[page].free[at];
        pages[page].free.erase(pages[page].free.begin() + ptrdiff_t(at));
        return page;
    }
    AtlasPage::Shelf* shelf = nullptr;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].size) continue;
        for (AtlasPage::Shelf& s : pages[i].shelves)
            if (s.height >= sh && s.x + sw <= size && (!shelf || s.height < shelf->height))
                shelf = &s, page = int(i);
    }
    if (shelf) {
        slot = {shelf->x, shelf->y, sw, sh};
        shelf->x += sw;
        return page;
    }
    auto newShelf = [&](AtlasPage& p) {
        const int top = p.shelves.back().y + p.shelves.back().height;
        if (top + sh > size) return false;
        p.shelves.push_back({top, sh, sw});
        slot = {0, top, sw, sh};
        return true;
    };
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].size && newShelf(pages[i])) return int(i);
    page = openPage(pages, size);
    newShelf(pages[size_t(page)]); // a new texture has room for any slot no larger than it
    return page;
}
} // namespace

GLuint GlRenderer::Impl::texture(const SpritePtr& s) {
    if (!drawable(s)) return white;
    GlTexture& t = textures[s.get()];
    if (t.id && sameOwner(t.owner, s) && t.revision == s->revision) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    t.owner = s;
    t.revision = s->revision;
    glBindTexture(GL_TEXTURE_2D, t.id);
    uploadWithLevels(premultiplied(*s), s->width, s->height);
    ++stats->textureUploads;
    return t.id;
}

AtlasPlace GlRenderer::Impl::interfaceImage(const SpritePtr& s, float texelsPerPixel) {
    if (!drawable(s)) return {};
    // Shrunk so far that it would read levels the shared texture does not keep as the image's
    // own (or whose texels an odd size puts elsewhere than its own texture does): drawn from
    // its own texture, at the cost of a batch.
    int exact = kKeptLevels;
    while (exact > 0 && (s->width % (1 << exact) || s->height % (1 << exact)))
        --exact;
    // Filtering across levels reads the level below the one the shrinking picks, too; a
    // little slack covers rounding in how the rasteriser works that out.
    const float lambda = std::log2(std::max(texelsPerPixel * 1.05f, 1e-6f));
    if (lambda > 0 && int(std::floor(lambda)) + 1 > exact) return {texture(s)};
    AtlasEntry& e = atlasSprites[s.get()];
    if (e.page >= 0 && sameOwner(e.owner, s) && e.revision == s->revision) return e.place;
    e.owner = s;
    e.revision = s->revision;
    std::vector<uint8_t> pre = premultiplied(*s);
    atlasStore(e, pre, s->width, s->height, false);
    return e.place;
}

AtlasPlace GlRenderer::Impl::glyphTexture(Font& font, int size) {
    auto it = atlasGlyphs.find(size);
    if (it != atlasGlyphs.end()) return it->second.place;
    const FontAtlas& a = font.atlas(size);
    std::vector<uint8_t> rgba(a.alpha.size() * 4);
    for (size_t i = 0; i < a.alpha.size(); ++i)
        std::fill_n(&rgba[i * 4], 4, a.alpha[i]);
    AtlasEntry& e = atlasGlyphs[size];
    atlasStore(e, rgba, a.width, a.height, true);
    return e.place;
}

AtlasPlace GlRenderer::Impl::plainPlace(GLuint current) {
    if (atlasSize < 0) atlasSize = sharedPageSize(options.interfaceAtlasSize);
    if (!atlasSize) return {white};
    AtlasPage* page = nullptr;
    for (AtlasPage& p : atlasPages) {
        if (!p.size) continue;
        if (p.id == current) {
            page = &p;
            break;
        }
        if (!page) page = &p;
    }
    if (!page) page = &atlasPages[size_t(openPage(atlasPages, atlasSize))];
    const glm::ivec4 b = page->plain;
    return {page->id, (glm::vec2(b.x, b.y) + glm::vec2(b.z, b.w) * 0.5f) / float(page->size),
            glm::vec2(0)};
}

void GlRenderer::Impl::atlasStore(AtlasEntry& e, std::vector<uint8_t>& image, int w, int h,
                                  bool glyphs) {
    if (atlasSize < 0) atlasSize = sharedPageSize(options.interfaceAtlasSize);
    const int sw = roundUp(w + 2 * kMargin, kCell), sh = roundUp(h + 2 * kMargin, kCell);
    const bool shared = atlasSize > 0 && sw <= atlasSize && sh <= atlasSize - kCell; // the white's shelf
    // An image edited in place keeps its slot while it still fits there.
    if (e.page >= 0 && !(shared && atlasPages[size_t(e.page)].size && sw <= e.slot.z &&
                         sh <= e.slot.w))
        atlasFree(e);
    if (!shared) {
        AtlasPage own;
        glGenTextures(1, &own.id);
        glBindTexture(GL_TEXTURE_2D, own.id);
        if (glyphs) uploadCoverage(image, w, h);
        else uploadWithLevels(std::move(image), w, h);
        e.page = adopt(atlasPages, std::move(own));
        e.place = {atlasPages[size_t(e.page)].id};
    } else {
        if (e.page < 0) {
            e.page = allocate(atlasPages, atlasSize, sw, sh, e.slot);
            ++atlasPages[size_t(e.page)].live;
        }
        AtlasPage& p = atlasPages[size_t(e.page)];
        glBindTexture(GL_TEXTURE_2D, p.id);
        writeSlot(std::move(image), w, h, e.slot, p.low, p.size >> kKeptLevels);
        p.lowChanged = true;
        e.place = {p.id, glm::vec2(e.slot.x + kMargin, e.slot.y + kMargin) / float(p.size),
                   glm::vec2(w, h) / float(p.size)};
    }
    ++stats->textureUploads;
}

void GlRenderer::Impl::atlasFree(AtlasEntry& e) {
    if (e.page < 0) return;
    AtlasPage& p = atlasPages[size_t(e.page)];
    e.page = -1;
    if (!p.size) {
        glDeleteTextures(1, &p.id);
        p = AtlasPage{};
    } else if (--p.live == 0) {
        p.shelves.resize(1); // the block of white stays
        p.shelves[0].x = kCell;
        p.free.clear();
    } else {
        p.free.push_back(e.slot);
    }
}

void GlRenderer::Impl::atlasFinish() {
    std::vector<uint8_t> image, next;
    for (AtlasPage& p : atlasPages) {
        if (!p.lowChanged) continue;
        p.lowChanged = false;
        glBindTexture(GL_TEXTURE_2D, p.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        image = p.low;
        for (int s = p.size >> kKeptLevels, level = kKeptLevels; s > 1;) {
            halveImage(image, s, s, next);
            image.swap(next);
            s /= 2, ++level;
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, s, s, GL_RGBA, GL_UNSIGNED_BYTE,
                            image.data());
        }
    }
}

void GlRenderer::Impl::collectGarbage() {
    // Geometry of renderers not drawn for a while (gone, or long out of view) is let go.
    if (frameNumber > 1200) geometry.collect(frameNumber - 1200);
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = atlasSprites.begin(); it != atlasSprites.end();) {
        if (it->second.owner.expired()) {
            atlasFree(it->second);
            it = atlasSprites.erase(it);
        } else {
            ++it;
        }
    }
    // Shared textures left empty are let go, all but one.
    bool kept = false;
    for (AtlasPage& p : atlasPages) {
        if (!p.size) continue;
        if (p.live == 0 && kept) {
            glDeleteTextures(1, &p.id);
            p = AtlasPage{};
        } else {
            kept = true;
        }
    }
}

} // namespace jw
