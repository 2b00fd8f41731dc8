#pragma once
// stb_truetype trusts every offset and count a font file holds: a cut or damaged file makes it
// read far past the end of the data. This walks the same tables, counts and offsets that the
// game's use of stb reaches (the table directory, cmap, head, hhea, hmtx, maxp, loca, kern and
// GPOS's pair kerning) and says what does not fit before stb is let near the file.

#include <cstddef>
#include <string>
#include <vector>

namespace jw {

// Empty when the font can be handed to stb; otherwise why not, in a few words.
std::string checkTrueTypeFont(const unsigned char* data, size_t size);
// The outlines of these glyphs (numbers as stb finds them for characters), as the rasterizer will
// walk them when an atlas is baked. Only after checkTrueTypeFont passed.
std::string checkTrueTypeGlyphs(const unsigned char* data, size_t size, const std::vector<int>& glyphs);

} // namespace jw
