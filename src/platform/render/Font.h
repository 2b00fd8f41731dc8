#pragma once
// TrueType text through stb_truetype: metrics, line breaking and alignment on the CPU (usable
// headless), and glyph atlases baked per pixel size on first use for the GPU back end.
// Covers ASCII, Latin-1 and a few typographic extras (dashes, quotes, ellipsis, euro, arrows,
// stars, check mark); anything else is drawn as '?'.

#include "platform/render/RenderFrame.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jw {

struct GlyphQuad {
    glm::vec2 p0, p1;   // window pixels, top left and bottom right
    glm::vec2 uv0, uv1; // in the atlas
};

struct FontAtlas {
    int pixelSize = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> alpha; // coverage, one byte per texel, top row first
};

class Font {
public:
    static constexpr const char* defaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // DejaVu Sans, loaded once. Null (with one log line on stderr) if the font is missing.
    static Font* defaultFont();
    // Starts reading the default font on a worker thread; defaultFont() then waits for it
    // instead of reading the file itself (what the main thread does while the window opens).
    static void loadDefaultAhead();
    // Waits for that worker (its font is kept for defaultFont()).
    static void finishLoadingAhead();
    static std::unique_ptr<Font> load(const std::string& path, std::string* error = nullptr);
    ~Font();

    // Metrics for a font size in pixels per em.
    float ascent(float px) const;
    float descent(float px) const; // negative: below the baseline
    float lineHeight(float px) const;
    float advance(uint32_t codepoint, float px) const;

    // Width of the widest line and height of the block (first ascent to last descent).
    // With maxWidth > 0 lines are broken at spaces to fit, as layout() does with wrap on.
    glm::vec2 measure(std::string_view utf8, float px, float maxWidth = 0) const;

    // Places glyphs inside `rect` with the given alignment; appends to `out` (not cleared).
    // Glyphs come from atlas(atlasSizeFor(px)).
    void layout(std::string_view utf8, float px, const PixelRect& rect, HAlign h, VAlign v,
                bool wrap, std::vector<GlyphQuad>& out);

    // Sizes are baked exactly up to 48 px, then in steps of 4, and capped at 160 (bigger text
    // scales that atlas up), so a tweened font size does not bake hundreds of atlases.
    static int atlasSizeFor(float px);
    const FontAtlas& atlas(int pixelSize);
    // Bakes the atlases of these sizes that do not exist yet, on several threads when there are
    // several (a first frame needs three or four).
    void prepareAtlases(const std::vector<int>& pixelSizes);
    // Atlases baked so far (the GPU back end uploads new ones).
    size_t atlasCount() const { return atlases_.size(); }

    // Decodes one UTF-8 character at text[i], advancing i; bad bytes give U+FFFD.
    static uint32_t decodeUtf8(std::string_view text, size_t& i);

private:
    Font() = default;
    struct Impl;
    struct Line {
        size_t begin, end;
        float width;
    };
    void breakLines(std::string_view utf8, float px, float maxWidth, std::vector<Line>& out) const;
    float kern(uint32_t a, uint32_t b, float px) const;
    int glyphSlot(uint32_t codepoint) const;

    std::unique_ptr<Impl> impl_;
    std::map<int, FontAtlas> atlases_;
    mutable std::vector<Line> lines_; // scratch, kept to avoid per-call allocation
};

} // namespace jw
