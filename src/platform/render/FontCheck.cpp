/*
 * Checks a TrueType file's bytes before stb_truetype follows the offsets in them, since stb is not
 * told where the buffer ends. checkTrueTypeFont() goes from the header to the table directory,
 * then to the tables stb reads, each step relying on the ones before. checkTrueTypeGlyphs() then
 * walks the outlines of chosen glyphs and must be called only on bytes that passed the first
 * check. Both return an empty string when nothing is wrong, or else one line with the first
 * problem found.
 */
#include "platform/render/FontCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace jw {
namespace {

// Big-endian reads at offsets from the start of the file: bytes 01 02 give 258. A read past the
// end gives 0, so a bad offset shows up as a zero value and the checks must still compare ranges
// themselves.
struct Reader {
    const unsigned char* d;
    size_t n;
    uint32_t u16(size_t at) const { return at + 2 <= n ? uint32_t(d[at]) << 8 | d[at + 1] : 0; }
    uint32_t u32(size_t at) const { return at + 4 <= n ? u16(at) << 16 | u16(at + 2) : 0; }
};

// A table's place in the file. A table that was not found has size 0 and `found` false.
struct Table {
    size_t at = 0, size = 0;
    bool found = false;
    // Whether `bytes` bytes from `offset` (relative to the table) lie inside it.
    bool holds(uint64_t offset, uint64_t bytes) const {
        // Subtracting instead of adding keeps huge values from wrapping. With size 100, offset 96
        // and 8 bytes, 8 is compared with the 4 left and fails.
        return offset <= size && bytes <= size - offset;
    }
};

// The pair kerning that stb reads from GPOS: lookups of type 2, their coverage, pair sets and
// class definitions, each record where stb will look for it.
std::string checkGpos(const Reader& r, const Table& t) {
    if (!t.holds(0, 10)) return "GPOS: table too short";
    if (r.u16(t.at) != 1 || r.u16(t.at + 2) != 0) return {}; // a version stb skips
    const uint64_t list = r.u16(t.at + 8);
    if (!t.holds(list, 2)) return "GPOS: lookup list outside the table";
    const uint32_t lookups = r.u16(t.at + list);
    if (!t.holds(list + 2, 2ull * lookups)) return "GPOS: lookup list cut short";
    for (uint32_t i = 0; i < lookups; ++i) {
        // Offsets nest: a lookup's counts from the lookup list, a subtable's from its lookup, and
        // coverage, pair sets and class definitions from their subtable.
        const uint64_t lookup = list + r.u16(t.at + list + 2 + 2 * i);
        if (!t.holds(lookup, 6)) return "GPOS: lookup outside the table";
        if (r.u16(t.at + lookup) != 2) continue;
        const uint32_t subtables = r.u16(t.at + lookup + 4);
        if (!t.holds(lookup + 6, 2ull * subtables)) return "GPOS: lookup cut short";
        for (uint32_t s = 0; s < subtables; ++s) {
            const uint64_t sub = lookup + r.u16(t.at + lookup + 6 + 2 * s);
            // 16 bytes is the fixed header of format 2. Format 1 has a shorter one but is held to
            // the same size.
            if (!t.holds(sub, 16)) return "GPOS: pair table outside the table";
            const uint32_t format = r.u16(t.at + sub);
            const uint64_t coverage = sub + r.u16(t.at + sub + 2);
            if (!t.holds(coverage, 4)) return "GPOS: coverage outside the table";
            const uint32_t covFormat = r.u16(t.at + coverage),
                           covCount = r.u16(t.at + coverage + 2);
            // The highest coverage index a lookup can return.
            uint64_t maxIndex = 0;
            if (covFormat == 1) {
                if (!t.holds(coverage + 4, 2ull * covCount)) return "GPOS: coverage cut short";
                // In format 1 the index is the glyph's position in the list, so the highest is the
                // count less one.
                maxIndex = covCount ? covCount - 1 : 0;
            } else if (covFormat == 2) {
                if (!t.holds(coverage + 4, 6ull * covCount)) return "GPOS: coverage cut short";
                // In format 2 a range gives its glyphs consecutive indices from `start`: glyphs 40
                // to 49 with start 10 reach index 19.
                for (uint32_t k = 0; k < covCount; ++k) {
                    const size_t rec = t.at + coverage + 4 + 6 * k;
                    const uint32_t first = r.u16(rec), last = r.u16(rec + 2),
                                   start = r.u16(rec + 4);
                    if (last >= first && start + uint64_t(last - first) > maxIndex)
                        maxIndex = start + (last - first);
                }
            } else {
                continue; // stb skips it
            }
            // 4 and 0 mean that the first glyph has just an x advance and the second has no
            // values, which fixes the record sizes used below.
            if (r.u16(t.at + sub + 4) != 4 || r.u16(t.at + sub + 6) != 0)
                continue; // not read either
            if (format == 1) {
                const uint32_t sets = r.u16(t.at + sub + 8);
                // stb reads the pair set's offset before comparing the index with the count.
                if (!t.holds(sub + 10, 2 * (maxIndex + 1))) return "GPOS: pair sets cut short";
                // Only sets that a covered glyph can reach are checked. Each holds a count and
                // then 4 bytes per pair, the second glyph and the advance.
                for (uint64_t k = 0; k < sets && k <= maxIndex; ++k) {
                    const uint64_t set = sub + r.u16(t.at + sub + 10 + 2 * k);
                    if (!t.holds(set, 2) || !t.holds(set + 2, 4ull * r.u16(t.at + set)))
                        return "GPOS: pair set outside the table";
                }
            } else if (format == 2) {
                // Bytes 8 and 10 hold the offsets of the class definitions for the first and the
                // second glyph.
                for (const size_t field : {8, 10}) {
                    const uint64_t def = sub + r.u16(t.at + sub + field);
                    if (!t.holds(def, 6)) return "GPOS: class definition outside the table";
                    const uint32_t defFormat = r.u16(t.at + def);
                    // Format 1 lists a 2-byte class for each of a run of glyphs; format 2 has
                    // 6-byte ranges of first glyph, last glyph and class.
                    if (defFormat == 1 && !t.holds(def + 6, 2ull * r.u16(t.at + def + 4)))
                        return "GPOS: class definition cut short";
                    if (defFormat == 2 && !t.holds(def + 4, 6ull * r.u16(t.at + def + 2)))
                        return "GPOS: class definition cut short";
                }
                // A grid with one 2-byte advance per pair of classes follows the header: 10 by 12
                // classes need 240 bytes.
                const uint64_t c1 = r.u16(t.at + sub + 12), c2 = r.u16(t.at + sub + 14);
                if (!t.holds(sub + 16, 2 * c1 * c2)) return "GPOS: class pairs cut short";
            }
        }
    }
    return {};
}

// The character map subtables stb may choose, each as far as its lookups reach.
std::string checkCmap(const Reader& r, const Table& t) {
    if (!t.holds(0, 4)) return "cmap: table too short";
    const uint32_t count = r.u16(t.at + 2);
    if (!t.holds(4, 8ull * count)) return "cmap: encoding records cut short";
    bool usable = false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t rec = t.at + 4 + 8 * i;
        const uint32_t platform = r.u16(rec), encoding = r.u16(rec + 2);
        // Only Unicode maps count: platform 0, or platform 3 with encoding 1 or 10. Others are
        // passed over, so damage in them does not fail the font.
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
        const uint64_t sub = r.u32(rec + 4);
        if (!t.holds(sub, 4)) return "cmap: subtable outside the table";
        const size_t at = t.at + size_t(sub);
        const uint32_t format = r.u16(at);
        if (format == 0) {
            if (!t.holds(sub, r.u16(at + 2)) || !t.holds(sub, 6))
                return "cmap: format 0 subtable cut short";
        } else if (format == 6) {
            // A 10-byte header, then one 2-byte glyph number for each of the characters counted at
            // byte 8.
            if (!t.holds(sub, 10) || !t.holds(sub + 10, 2ull * r.u16(at + 8)))
                return "cmap: format 6 subtable cut short";
        } else if (format == 4) {
            if (!t.holds(sub, 14)) return "cmap: format 4 subtable cut short";
            // The file stores these values doubled, hence the shifts.
            const uint64_t segs = r.u16(at + 6) >> 1, search = r.u16(at + 8) >> 1,
                           shift = r.u16(at + 12) >> 1;
            // The binary search may first jump by `shift` and then move within `search` segments,
            // so the sum bounds its reach. A regular table of 39 segments has 32 and 7, which just
            // fits.
            if (segs == 0 || search + shift > segs)
                return "cmap: format 4 search fields do not fit its segments";
            const uint64_t length = r.u16(at + 2);
            // The header and padding take 16 bytes and four arrays take 2 bytes per segment each,
            // so 39 segments need 328.
            if (!t.holds(sub, length) || length < 16 + 8 * segs)
                return "cmap: format 4 segments cut short";
            // A segment that maps through the glyph array must stay inside the subtable.
            for (uint64_t k = 0; k < segs; ++k) {
                const uint32_t end = r.u16(at + 14 + 2 * k),
                               start = r.u16(at + 16 + 2 * segs + 2 * k);
                // The range offsets come after the end codes, start codes and deltas, and each one
                // counts from its own position in the file.
                const uint64_t rangeAt = 16 + 6 * segs + 2 * k,
                               offset = r.u16(at + size_t(rangeAt));
                // Offset 0 means the glyph comes from the delta alone, and a segment that ends
                // before it starts holds no characters.
                if (offset == 0 || end < start) continue;
                // Tests the entry of the segment's last character. With 39 segments, k = 0, offset
                // 78 and characters 65 to 90, it ends at 250 + 78 + 50 + 2 = 380.
                if (rangeAt + offset + 2ull * (end - start) + 2 > length)
                    return "cmap: format 4 glyph array outside the subtable";
            }
        } else if (format == 12 || format == 13) {
            // The group count has 32 bits, so the product is taken in 64 bits to keep it from
            // wrapping.
            if (!t.holds(sub, 16) || !t.holds(sub + 16, 12ull * r.u32(at + 12)))
                return "cmap: format " + std::to_string(format) + " groups cut short";
        } else {
            // An unknown format fails the font even if another subtable passed.
            return "cmap: subtable format " + std::to_string(format) + " is not supported";
        }
        usable = true;
    }
    return usable ? std::string() : "cmap: no Unicode character map";
}

// Reinterprets the 16 bits as signed: 0xFFFF becomes -1.
int16_t s16(const Reader& r, size_t at) { return int16_t(uint16_t(r.u16(at))); }

// One glyph's outline as stb's rasterizer walks it: its header, contour ends, flags and
// coordinates (simple glyphs) or its parts (composite glyphs, whose parts are checked in turn)
// all inside the glyph's own bytes, and a box that is not upside down.
std::string checkGlyph(const Reader& r, const Table& glyf, const Table& loca, uint32_t locFormat, uint64_t glyphs,
                       uint64_t g, int depth) {
    if (g >= glyphs) return {}; // stb draws nothing for it
    // The outline runs from entry g to entry g + 1 of 'loca'. Format 0 stores half of each offset,
    // so it is doubled here.
    const uint64_t a = locFormat == 0 ? 2ull * r.u16(loca.at + 2 * g) : r.u32(loca.at + 4 * g);
    const uint64_t b = locFormat == 0 ? 2ull * r.u16(loca.at + 2 * g + 2) : r.u32(loca.at + 4 * g + 4);
    if (a == b) return {}; // no outline
    const std::string name = "glyf: glyph " + std::to_string(g);
    if (b < a || b - a < 10) return name + ": outline too short";
    const size_t at = glyf.at + size_t(a), end = glyf.at + size_t(b);
    // Above 0 this is a simple glyph with that many contours, below 0 a composite one; 0 leaves
    // nothing further to check.
    const int contours = s16(r, at);
    if (s16(r, at + 2) > s16(r, at + 6) || s16(r, at + 4) > s16(r, at + 8)) return name + ": its box is upside down";
    if (contours > 0) {
        size_t p = at + 10 + 2 * size_t(contours);
        if (p + 2 > end) return name + ": contours cut short";
        uint32_t last = 0;
        for (int c = 0; c < contours; ++c) {
            const uint32_t e = r.u16(at + 10 + 2 * c);
            // Each contour ends at a later point than the one before, so the final end plus one is
            // the number of points.
            if (c > 0 && e <= last) return name + ": contour ends out of order";
            last = e;
        }
        // This may land past the end; the first flag test below catches it, as there is at least
        // one point.
        p += 2 + r.u16(p); // the instructions
        const uint32_t points = last + 1;
        uint64_t xBytes = 0, yBytes = 0;
        for (uint32_t i = 0; i < points;) {
            if (p >= end) return name + ": flags cut short";
            const uint32_t flag = r.d[p++];
            uint32_t times = 1;
            // Bit 8 says that the next byte counts further points with the same flag.
            if (flag & 8) {
                if (p >= end) return name + ": flags cut short";
                times += r.d[p++];
            }
            // A repeat that runs past the last point is cut, so that only real points add
            // coordinate bytes.
            times = std::min(times, points - i);
            // A coordinate takes one byte if its short bit is set, none if it repeats the previous
            // value, and two otherwise. Flag 10 with repeat 4 covers 5 points: 5 bytes of x and 10
            // of y.
            xBytes += times * ((flag & 2) ? 1u : (flag & 16) ? 0u : 2u);
            yBytes += times * ((flag & 4) ? 1u : (flag & 32) ? 0u : 2u);
            i += times;
        }
        if (p + xBytes + yBytes > end) return name + ": coordinates cut short";
    } else if (contours < 0) {
        // The limit also ends the recursion when a glyph contains itself, directly or through its
        // parts.
        if (depth >= 8) return name + ": parts nested too deep (or in a loop)";
        size_t p = at + 10;
        for (uint32_t more = 1; more;) {
            if (p + 4 > end) return name + ": parts cut short";
            const uint32_t flags = r.u16(p), part = r.u16(p + 2);
            if (!(flags & 2)) return name + ": a part placed by matching points, which stb does not read";
            // Flags and glyph number take 4 bytes, the offsets 4 or 2, and the scale 2, 4, 8 or
            // none. Flags 0x0B make it 4 + 4 + 2 = 10.
            p += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            if (p > end) return name + ": parts cut short";
            if (std::string why = checkGlyph(r, glyf, loca, locFormat, glyphs, part, depth + 1); !why.empty())
                return why;
            // Bit 0x20 says that another part follows.
            more = flags & 0x20;
        }
    }
    return {};
}

} // namespace

// A negative glyph number turns huge in the cast to uint64_t, so checkGlyph() passes it over as
// one beyond the font's count.
std::string checkTrueTypeGlyphs(const unsigned char* data, size_t size, const std::vector<int>& glyphs) {
    const Reader r{data, size};
    // The table directory was checked already; only the tables the outlines need are looked up.
    const uint32_t tables = r.u16(4);
    auto find = [&](const char* name) {
        Table t;
        for (uint32_t i = 0; i < tables; ++i)
            if (std::memcmp(data + 12 + 16 * i, name, 4) == 0) {
                t.at = r.u32(12 + 16 * i + 8);
                t.size = r.u32(12 + 16 * i + 12);
                t.found = true;
            }
        return t;
    };
    const Table head = find("head"), loca = find("loca"), glyf = find("glyf"), maxp = find("maxp");
    const uint32_t locFormat = r.u16(head.at + 50);
    const uint64_t count = r.u16(maxp.at + 4);
    for (int g : glyphs)
        if (std::string why = checkGlyph(r, glyf, loca, locFormat, count, uint64_t(g), 0); !why.empty()) return why;
    return {};
}

std::string checkTrueTypeFont(const unsigned char* data, size_t size) {
    const Reader r{data, size};
    // Comes first because the tag comparison and the table count below need these bytes.
    if (size < 12) return "too short for a font (" + std::to_string(size) + " bytes)";
    size_t start = 0;
    if (std::memcmp(data, "ttcf", 4) == 0) return "a font collection; one font per file is read";
    const uint32_t tag = r.u32(start);
    if (tag != 0x00010000u && tag != 0x74727565u /* true */) {
        if (tag == 0x4f54544fu /* OTTO */)
            return "holds PostScript outlines; only TrueType outlines are read";
        return "not a TrueType font";
    }
    if (uint64_t(start) + 12 > size) return "table directory outside the file";
    const uint32_t tables = r.u16(start + 4);
    // Each table has a 16-byte record after the 12-byte header: tag, checksum, offset and length.
    if (uint64_t(start) + 12 + 16ull * tables > size)
        return "table directory cut short (" + std::to_string(tables) + " tables, " +
               std::to_string(size) + " bytes)";
    auto find = [&](const char* name) {
        Table t;
        for (uint32_t i = 0; i < tables; ++i) {
            const size_t rec = start + 12 + 16 * i;
            if (std::memcmp(data + rec, name, 4) != 0) continue;
            t.at = r.u32(rec + 8);
            t.size = r.u32(rec + 12);
            t.found = true;
            break;
        }
        return t;
    };
    // Every table of the directory inside the file: a cut file fails here, in one line.
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t rec = start + 12 + 16 * i;
        const uint64_t at = r.u32(rec + 8), len = r.u32(rec + 12);
        if (at > size || len > size - at) {
            std::string name(reinterpret_cast<const char*>(data + rec), 4);
            // The tag comes straight from the file, so unprintable bytes are replaced to keep the
            // message readable.
            for (char& c : name)
                if (c < 32 || c > 126) c = '?';
            return "table '" + name + "' lies outside the file (" + std::to_string(at + len) +
                   " of " + std::to_string(size) + " bytes)";
        }
    }
    const Table cmap = find("cmap"), head = find("head"), hhea = find("hhea"), hmtx = find("hmtx"),
                maxp = find("maxp"), loca = find("loca"), glyf = find("glyf"), kern = find("kern"),
                gpos = find("GPOS");
    // stb takes a table offset of 0 to mean that the table is absent, so a record with that offset
    // counts as missing too.
    for (const auto& [t, name] : {std::pair{&cmap, "cmap"},
                                  {&head, "head"},
                                  {&hhea, "hhea"},
                                  {&hmtx, "hmtx"},
                                  {&maxp, "maxp"},
                                  {&loca, "loca"},
                                  {&glyf, "glyf"}})
        if (!t->found || t->at == 0) return std::string("no '") + name + "' table";
    if (!head.holds(0, 54)) return "head: table too short";
    if (!hhea.holds(0, 36)) return "hhea: table too short";
    if (!maxp.holds(0, 6)) return "maxp: table too short";
    const uint32_t locFormat = r.u16(head.at + 50);
    if (locFormat > 1) return "head: unknown glyph location format " + std::to_string(locFormat);
    const uint64_t glyphs = r.u16(maxp.at + 4), metrics = r.u16(hhea.at + 34);
    // At least one metric is needed, because glyphs beyond the last metric share its advance.
    if (metrics == 0 || metrics > glyphs)
        return "hhea: " + std::to_string(metrics) + " metrics for " + std::to_string(glyphs) +
               " glyphs";
    // A full metric is an advance and a bearing, 4 bytes; the remaining glyphs have only a 2-byte
    // bearing. 100 glyphs with 90 metrics need 380 bytes.
    if (!hmtx.holds(0, 4 * metrics + 2 * (glyphs - metrics))) return "hmtx: table cut short";
    const uint64_t entry = locFormat == 0 ? 2 : 4;
    // There is one entry more than there are glyphs, as the extra one marks where the last outline
    // ends. That is also why the loop below includes `glyphs`.
    if (!loca.holds(0, entry * (glyphs + 1))) return "loca: table cut short";
    for (uint64_t g = 0; g <= glyphs; ++g) {
        const uint64_t off =
            locFormat == 0 ? 2ull * r.u16(loca.at + 2 * g) : r.u32(loca.at + 4 * g);
        // An offset equal to the size is allowed: it is where the last outline ends, or where an
        // empty one stands.
        if (off > glyf.size) return "loca: glyph " + std::to_string(g) + " lies outside 'glyf'";
    }
    if (std::string why = checkCmap(r, cmap); !why.empty()) return why;
    // 'kern' and 'GPOS' are optional, so they are checked only when present.
    if (kern.found && kern.at != 0) {
        if (!kern.holds(0, 12)) return "kern: table too short";
        // Only a first subtable with coverage value 1 is measured: its pairs start at byte 18 and
        // take 6 bytes each.
        if (r.u16(kern.at + 2) >= 1 && r.u16(kern.at + 8) == 1 &&
            !kern.holds(18, 6ull * r.u16(kern.at + 10)))
            return "kern: pairs cut short";
    }
    if (gpos.found && gpos.at != 0)
        if (std::string why = checkGpos(r, gpos); !why.empty()) return why;
    return {};
}

} // namespace jw
