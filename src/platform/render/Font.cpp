/*
 * Turns a TrueType file into metrics, line breaks, glyph quads and one coverage atlas per pixel
 * size. load() reads and checks the bytes, then fills tables indexed by slot, a character's place
 * in the fixed charset; advances, glyph numbers, kerning pairs and packed boxes share that order.
 * layout() breaks the text into lines, fetches or bakes the atlas for the size, and walks each
 * line with the same advances and kerning. The default font is shared under a mutex, but a Font's
 * own caches are filled without a lock, even from const methods, so one Font must not be used from
 * two threads at once.
 */
#include "platform/render/Font.h"
#include "platform/core/Threads.h"

#include "platform/core/Log.h"
#include "platform/render/FontCheck.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <iterator>

namespace jw {

namespace {

// The characters every atlas holds, in slot order.
const std::vector<uint32_t>& charset() {
    // Slots 0 to 94 are ASCII, 95 to 190 are Latin-1, and the extras start at 191. glyphSlot() has
    // these numbers written in, so a change to the ranges must be made there too.
    static const std::vector<uint32_t> set = [] {
        std::vector<uint32_t> s;
        for (uint32_t c = 32; c < 127; ++c)
            s.push_back(c);
        for (uint32_t c = 160; c < 256; ++c)
            s.push_back(c);
        // U+00D7 is already in the Latin-1 run, so the search skips it: 18 are listed, 17 are
        // added, and the set has 208 characters.
        for (uint32_t c :
             {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu,
              0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2606u, 0x2713u, 0x2764u, 0x00D7u})
            if (std::find(s.begin(), s.end(), c) == s.end()) s.push_back(c);
        return s;
    }();
    return set;
}

} // namespace

struct Font::Impl {
    // stb keeps a pointer into these bytes inside info, so they must not move or change once the
    // font is initialised.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    float unitScale = 0;         // font units to pixels for a 1 px em
    std::vector<float> advances; // per slot, font units
    std::vector<int> glyphs;     // per slot, the font's glyph index
    // Kerning per pair of slots in font units, looked up once: the font's own pair tables are
    // walked on every query otherwise, for every letter of every label of every frame.
    static constexpr int16_t kUnknown = INT16_MIN;
    // Row by first slot, column by second: the pair (a, b) is at a * slot count + b.
    std::vector<int16_t> kerns;
    // Boxes of each baked size, in slot order. Each entry is stored together with the atlas of the
    // same size in atlases_, which layout() relies on.
    std::map<int, std::vector<stbtt_packedchar>> packed;
    int questionSlot = 0;
};

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
Font::~Font() = default;

namespace {
// Guards the two variables below.
std::mutex g_aheadMutex;
std::future<std::unique_ptr<Font>> g_ahead; // the default font, read on a worker
bool g_defaultMade = false;
} // namespace

void Font::loadDefaultAhead() {
    std::lock_guard lock(g_aheadMutex);
    // Once defaultFont() has run or a load is already pending, a second load would be wasted. If
    // the thread cannot start, g_ahead stays invalid and defaultFont() reads the file itself.
    if (g_defaultMade || g_ahead.valid() || !kWorkerThreads) return;
    try {
        // A failure is left for defaultFont() to meet again and report.
        g_ahead = std::async(std::launch::async, [] { return load(defaultPath); });
    } catch (const std::system_error&) {
    }
}

// wait() leaves the future valid, so defaultFont() can still take the result. The lock is held
// meanwhile, which cannot deadlock because load() never takes it.
void Font::finishLoadingAhead() {
    std::lock_guard lock(g_aheadMutex);
    if (g_ahead.valid()) g_ahead.wait();
}

// The static is initialised once, and a null result is kept as well, so a missing font is tried
// and logged in the first call only.
Font* Font::defaultFont() {
    static std::unique_ptr<Font> font = [] {
        std::unique_ptr<Font> f;
        {
            std::lock_guard lock(g_aheadMutex);
            g_defaultMade = true;
            if (g_ahead.valid()) f = g_ahead.get();
        }
        std::string error;
        // The worker's load had nowhere to put its error, so a failed one is repeated here to get
        // the message for the log.
        if (!f) f = load(defaultPath, &error);
        if (!f) Log::warn("text: ", error, " (the package fonts-dejavu-core provides it); text is not drawn");
        return f;
    }();
    return font.get();
}

// Returns null on failure, with the path and reason in `error` if given. Each check runs only
// while `why` is still empty, so the first reason found is the one reported.
std::unique_ptr<Font> Font::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open font";
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font);
    f->impl_ = std::make_unique<Impl>();
    Impl& m = *f->impl_;
    m.data.assign(std::istreambuf_iterator<char>(in), {});
    // stb reads wherever the file's offsets point: they are checked first.
    std::string why = checkTrueTypeFont(m.data.data(), m.data.size());
    if (why.empty() && !stbtt_InitFont(&m.info, m.data.data(), stbtt_GetFontOffsetForIndex(m.data.data(), 0)))
        why = "not a TrueType font";
    const auto& set = charset();
    for (size_t i = 0; why.empty() && i < set.size(); ++i) {
        // A glyph number past the font's count would index its metrics past their table.
        const int g = stbtt_FindGlyphIndex(&m.info, int(set[i]));
        if (g < 0 || g >= m.info.numGlyphs)
            why = "cmap: character " + std::to_string(set[i]) + " maps to glyph " + std::to_string(g) + " of " +
                  std::to_string(m.info.numGlyphs);
    }
    // Only the outlines of the charset's glyphs, and the parts they are built from, are checked,
    // since no others are baked.
    if (why.empty()) {
        std::vector<int> glyphs;
        for (uint32_t c : set) glyphs.push_back(stbtt_FindGlyphIndex(&m.info, int(c)));
        why = checkTrueTypeGlyphs(m.data.data(), m.data.size(), glyphs);
    }
    if (!why.empty()) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    stbtt_GetFontVMetrics(&m.info, &m.ascent, &m.descent, &m.lineGap);
    m.unitScale = stbtt_ScaleForMappingEmToPixels(&m.info, 1.0f);
    m.advances.resize(set.size());
    m.glyphs.resize(set.size());
    // With 208 slots this is 43264 entries, each looked up when kern() first needs it.
    m.kerns.assign(set.size() * set.size(), Impl::kUnknown);
    for (size_t i = 0; i < set.size(); ++i) {
        m.glyphs[i] = stbtt_FindGlyphIndex(&m.info, int(set[i]));
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&m.info, int(set[i]), &adv, &lsb);
        m.advances[i] = float(adv);
        if (set[i] == '?') m.questionSlot = int(i);
    }
    return f;
}

float Font::ascent(float px) const {
    return impl_->ascent * impl_->unitScale * px;
}
float Font::descent(float px) const {
    return impl_->descent * impl_->unitScale * px;
}
// descent is negative, so subtracting it adds to the height. With ascent 1900, descent -500, no
// gap and 2048 units per em, 20 px text gets lines of about 23.4 px.
float Font::lineHeight(float px) const {
    return (impl_->ascent - impl_->descent + impl_->lineGap) * impl_->unitScale * px;
}

int Font::glyphSlot(uint32_t cp) const {
    // The charset is sorted within its three runs; a direct index covers the common cases.
    if (cp >= 32 && cp < 127) return int(cp - 32);
    // For example U+00E9 is 233, giving slot 95 + 233 - 160 = 168.
    if (cp >= 160 && cp < 256) return int(95 + cp - 160);
    const auto& set = charset();
    for (size_t i = 95 + 96; i < set.size(); ++i)
        if (set[i] == cp) return int(i);
    return impl_->questionSlot;
}

float Font::advance(uint32_t cp, float px) const {
    return impl_->advances[glyphSlot(cp)] * impl_->unitScale * px;
}

float Font::kern(uint32_t a, uint32_t b, float px) const {
    Impl& m = *impl_;
    const size_t sa = size_t(glyphSlot(a)), sb = size_t(glyphSlot(b));
    // A reference into the cache, so a value looked up below is stored in place. The clamp starts
    // one above INT16_MIN so that a real kerning value cannot be mistaken for kUnknown.
    int16_t& k = m.kerns[sa * m.glyphs.size() + sb];
    if (k == Impl::kUnknown)
        k = int16_t(std::clamp(stbtt_GetGlyphKernAdvance(&m.info, m.glyphs[sa], m.glyphs[sb]),
                               INT16_MIN + 1, int(INT16_MAX)));
    return float(k) * m.unitScale * px;
}

// Needs i < s.size(). Bad input moves i by a single byte, so callers' loops always progress and
// decoding resumes at the very next byte.
uint32_t Font::decodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t b0 = byte(i);
    if (b0 < 0x80) return i += 1, b0;
    int len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return i += 1, 0xFFFD;
    // Keeps the payload bits of the first byte. For C3 A9, len is 2, the mask is 0x1F and cp
    // starts as 3; the next byte makes it 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return i += 1, 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

// Each Line is a byte range of `s`, end excluded, with its width. With 10 px letters and maxWidth
// 35, "ab cd" overflows at 'c' (30 + 10), so it gives bytes 0 to 2 with width 20, then bytes 3 to
// 5 with width 20.
void Font::breakLines(std::string_view s, float px, float maxWidth, std::vector<Line>& out) const {
    out.clear();
    size_t lineBegin = 0, i = 0;
    float width = 0;
    size_t lastSpace = std::string_view::npos; // byte index of the last space on this line
    float widthBeforeSpace = 0, widthAfterSpace = 0;
    uint32_t prev = 0;
    while (i < s.size()) {
        size_t at = i;
        uint32_t cp = decodeUtf8(s, i);
        if (cp == '\n') {
            out.push_back({lineBegin, at, width});
            lineBegin = i, width = 0, prev = 0, lastSpace = std::string_view::npos;
            continue;
        }
        float adv = advance(cp, px) + (prev ? kern(prev, cp, px) : 0.0f);
        // A space never causes a break, so it may hang over the edge. `at > lineBegin` leaves at
        // least one character on a line, even one wider than maxWidth; a maxWidth of 0 turns
        // wrapping off.
        if (maxWidth > 0 && cp != ' ' && width + adv > maxWidth && at > lineBegin) {
            if (lastSpace != std::string_view::npos) {
                out.push_back({lineBegin, lastSpace, widthBeforeSpace});
                // The space at the break belongs to neither line. What was already measured after
                // it stays in width as the start of the new line.
                lineBegin = lastSpace + 1;
                width -= widthAfterSpace;
            } else {
                out.push_back({lineBegin, at, width});
                lineBegin = at;
                width = 0;
            }
            lastSpace = std::string_view::npos;
            adv = advance(cp, px);
        }
        if (cp == ' ') {
            lastSpace = at;
            widthBeforeSpace = width;
            widthAfterSpace = width + adv;
        }
        width += adv;
        prev = cp;
    }
    // Pushed even for empty text or after a final newline, so `out` is never empty and the
    // callers' size() - 1 cannot wrap.
    out.push_back({lineBegin, s.size(), width});
}

glm::vec2 Font::measure(std::string_view s, float px, float maxWidth) const {
    breakLines(s, px, maxWidth, lines_);
    float w = 0;
    for (const auto& l : lines_)
        w = std::max(w, l.width);
    float h = (lines_.size() - 1) * lineHeight(px) + ascent(px) - descent(px);
    return {w, h};
}

// Rounds to whole pixels first, then above 48 to the nearest multiple of 4: 49 gives 48, 50 gives
// 52.
int Font::atlasSizeFor(float px) {
    int p = std::max(1, int(std::lround(px)));
    if (p > 48) p = (p + 2) / 4 * 4;
    return std::min(p, 160);
}

namespace {

// Kept apart from Font so that a worker can fill one without touching the font's maps.
struct Baked {
    FontAtlas atlas;
    std::vector<stbtt_packedchar> chars;
};

// One size's atlas from the font file's bytes alone, so several sizes can be baked at once.
Baked bake(const std::vector<unsigned char>& font, int size) {
    const auto& set = charset();
    std::vector<int> codepoints(set.begin(), set.end());
    Baked b;
    b.chars.resize(set.size());
    // Small sizes get twice the horizontal resolution, which keeps glyphs clearer at fractional x
    // positions; larger ones do without, to save texels.
    int oversample = size <= 36 ? 2 : 1;
    FontAtlas& a = b.atlas;
    a.pixelSize = size;
    a.width = 256;
    a.height = 256;
    // Doubles the smaller side until the glyphs fit, width first on a tie: 256x256, 512x256,
    // 512x512. It stops at a width of 8192 whether or not they fit.
    for (;;) {
        // Cleared for every try, as a failed one may have drawn some glyphs already.
        a.alpha.assign(size_t(a.width) * a.height, 0);
        stbtt_pack_context pc;
        bool ok = stbtt_PackBegin(&pc, a.alpha.data(), a.width, a.height, 0, 1, nullptr);
        if (ok) {
            stbtt_PackSetOversampling(&pc, oversample, 1);
            stbtt_pack_range range{};
            // STBTT_POINT_SIZE makes stb scale by the em, as unitScale does; a plain size would
            // mean ascent to descent and not match the metrics.
            range.font_size = STBTT_POINT_SIZE(float(size));
            range.array_of_unicode_codepoints = codepoints.data();
            range.num_chars = int(codepoints.size());
            range.chardata_for_range = b.chars.data();
            ok = stbtt_PackFontRanges(&pc, font.data(), 0, &range, 1);
            stbtt_PackEnd(&pc);
        }
        if (ok || a.width >= 8192) break;
        (a.width <= a.height ? a.width : a.height) *= 2;
    }
    // The packer fills rows from the top: the rows below the last glyph are cut off (whole
    // 16-texel steps, so the texture's smaller levels still halve it evenly). An interface's
    // first frame bakes several sizes, and this is a third of their texels.
    int used = 0;
    for (const stbtt_packedchar& c : b.chars)
        used = std::max(used, int(c.y1));
    // One spare row, then up to a multiple of 16: a last row of 130 gives 144.
    const int height = std::min(a.height, (used + 1 + 15) / 16 * 16);
    if (height > 0 && height < a.height) {
        a.height = height;
        // Rows are stored top first without gaps, so shortening the array drops just the bottom
        // ones.
        a.alpha.resize(size_t(a.width) * a.height);
    }
    return b;
}

} // namespace

// The reference stays valid when further sizes are baked, because std::map does not move its
// elements.
const FontAtlas& Font::atlas(int size) {
    auto it = atlases_.find(size);
    if (it != atlases_.end()) return it->second;
    Baked b = bake(impl_->data, size);
    impl_->packed[size] = std::move(b.chars);
    return atlases_.emplace(size, std::move(b.atlas)).first->second;
}

void Font::prepareAtlases(const std::vector<int>& sizes) {
    size_t absent = 0;
    for (int size : sizes) absent += !atlases_.count(size);
    if (absent < 2) return; // one is baked where it is first used; steady frames allocate nothing
    std::vector<int> missing;
    for (int size : sizes)
        if (!atlases_.count(size) && std::find(missing.begin(), missing.end(), size) == missing.end())
            missing.push_back(size);
    // A first frame needs several at once: each a few milliseconds of packing, side by side.
    std::vector<std::future<Baked>> others;
    // Starts at 1 because the calling thread bakes missing[0] itself. Without worker threads, that
    // is the only one baked here.
    for (size_t i = 1; i < missing.size() && kWorkerThreads; ++i) {
        try {
            others.push_back(std::async(std::launch::async, bake, std::cref(impl_->data), missing[i]));
        } catch (const std::system_error&) {
            break; // the rest are baked where they are first used
        }
    }
    // Runs on the calling thread only, so the maps need no lock; workers just read the font bytes.
    auto keep = [&](int size, Baked b) {
        impl_->packed[size] = std::move(b.chars);
        atlases_.emplace(size, std::move(b.atlas));
    };
    keep(missing[0], bake(impl_->data, missing[0]));
    // others[i] belongs to missing[i + 1], as the futures were pushed in order and the loop
    // stopped at the first failure.
    for (size_t i = 0; i < others.size(); ++i) keep(missing[i + 1], others[i].get());
}

void Font::layout(std::string_view s, float px, const PixelRect& rect, HAlign h, VAlign v,
                  bool wrap, std::vector<GlyphQuad>& out) {
    if (s.empty() || px <= 0) return;
    int size = atlasSizeFor(px);
    // Must come before the packed lookup below, since it is what fills that entry.
    const FontAtlas& a = atlas(size);
    const auto& packed = impl_->packed[size];
    // Scales the baked boxes to the wanted size: 200 px text uses the 160 atlas at 1.25.
    float ratio = px / float(size);

    breakLines(s, px, wrap ? rect.w : 0, lines_);
    float lh = lineHeight(px);
    float block = (lines_.size() - 1) * lh + ascent(px) - descent(px);
    float top = v == VAlign::Top      ? rect.y
                : v == VAlign::Bottom ? rect.y + rect.h - block
                                      : rect.y + (rect.h - block) * 0.5f;
    float baseline = top + ascent(px);
    for (const Line& line : lines_) {
        float x = h == HAlign::Left    ? rect.x
                  : h == HAlign::Right ? rect.x + rect.w - line.width
                                       : rect.x + (rect.w - line.width) * 0.5f;
        // Rows sit on whole pixels to stay sharp. The unrounded baseline is what accumulates, so
        // rounding errors do not add up over many lines.
        float y = std::round(baseline);
        uint32_t prev = 0;
        for (size_t i = line.begin; i < line.end;) {
            uint32_t cp = decodeUtf8(s, i);
            if (prev) x += kern(prev, cp, px);
            const stbtt_packedchar& pc = packed[glyphSlot(cp)];
            // A space has an empty box: it gets no quad but still moves x on.
            if (pc.x1 > pc.x0) {
                GlyphQuad q;
                q.p0 = {x + pc.xoff * ratio, y + pc.yoff * ratio};
                q.p1 = {x + pc.xoff2 * ratio, y + pc.yoff2 * ratio};
                q.uv0 = {float(pc.x0) / a.width, float(pc.y0) / a.height};
                q.uv1 = {float(pc.x1) / a.width, float(pc.y1) / a.height};
                out.push_back(q);
            }
            // Advances come from px and not from the atlas size, so the glyphs end where
            // breakLines() measured.
            x += advance(cp, px);
            prev = cp;
        }
        baseline += lh;
    }
}

} // namespace jw
