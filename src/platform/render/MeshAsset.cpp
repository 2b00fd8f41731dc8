/*
 * Reads OBJ text into a Mesh in a single pass and hooks that reader into the asset database. Each
 * line is cut into words; coordinates collect in side lists, and a face line copies the
 * combinations it uses into the mesh's vertex arrays, so an element must come before the face that
 * names it. One position can thus become several mesh vertices, one per distinct pairing with a
 * texture coordinate and normal. The first error ends the parse with null and a message; the asset
 * loader turns that into an exception.
 */
#include "platform/render/MeshAsset.h"

#include "platform/core/FloatChars.h"

#include "platform/assets/Assets.h"

#include <charconv>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace jw {

namespace {

// Cuts the next word off the front of `line`, which shrinks to what follows it, so repeated calls
// walk the line. An empty result means nothing is left. Carriage returns count as blanks, so files
// with CRLF line ends read the same.
std::string_view nextWord(std::string_view& line) {
    size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) {
        line = {};
        return {};
    }
    size_t b = line.find_first_of(" \t\r", a);
    std::string_view w =
        line.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a);
    line = b == std::string_view::npos ? std::string_view{} : line.substr(b);
    return w;
}

// The whole word has to be a number: "1.5x" fails because the parse stops before the end. Infinity
// and NaN are refused too, so they can't get into positions or bounds.
bool number(std::string_view w, float& out) {
    auto r = floatFromChars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(out);
}

bool integer(std::string_view w, long& out) {
    auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

} // namespace

MeshPtr parseObjMesh(std::string_view text, const std::string& name, std::string* error) {
    std::vector<glm::vec3> v, vn;
    std::vector<glm::vec2> vt;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    std::map<std::tuple<long, long, long>, uint32_t> corners; // (v, vt, vn) -> vertex
    std::map<std::string, size_t> groups;
    size_t current = 0;
    bool anyFace = false;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = name + ":" + std::to_string(lineNo) + ": " + what;
        return nullptr;
    };

    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::string_view tag = nextWord(line);
        if (tag.empty()) continue;
        if (tag == "v" || tag == "vn" || tag == "vt") {
            int n = tag == "vt" ? 2 : 3;
            float f[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i)
                if (!number(nextWord(line), f[i]))
                    return fail("expected " + std::to_string(n) + " numbers after '" +
                                std::string(tag) + "'");
            // Normals are brought to unit length here. One of zero length would divide by zero, so
            // it becomes straight up instead.
            if (tag == "v")
                v.emplace_back(f[0], f[1], f[2]);
            else if (tag == "vn")
                vn.push_back(glm::length(glm::vec3(f[0], f[1], f[2])) > 0
                                 ? glm::normalize(glm::vec3(f[0], f[1], f[2]))
                                 : glm::vec3(0, 1, 0));
            else
                vt.emplace_back(f[0], f[1]);
        } else if (tag == "usemtl") {
            std::string g(nextWord(line));
            auto it = groups.find(g);
            if (it != groups.end()) {
                current = it->second;
            } else if (!mesh->subMeshes.empty() && mesh->subMeshes[current].empty()) {
                groups.emplace(g, current); // nothing drawn yet with the previous name
            } else {
                current = mesh->subMeshes.size();
                groups.emplace(g, current);
                mesh->subMeshes.emplace_back();
            }
        } else if (tag == "f") {
            // Faces ahead of any usemtl go to an unnamed sub-mesh 0; a new name after them then
            // opens sub-mesh 1.
            if (mesh->subMeshes.empty()) mesh->subMeshes.emplace_back();
            std::vector<uint32_t> poly;
            bool hasNormals = true;
            for (std::string_view w = nextWord(line); !w.empty(); w = nextWord(line)) {
                long idx[3] = {0, 0, 0};
                const std::string_view corner = w;
                // Splits the corner at its slashes, and 0 stays for a part left out: "3//2" gives
                // {3, 0, 2}, "3" gives {3, 0, 0}. OBJ counts from 1, so 0 is free for this.
                for (int part = 0; part < 3 && !w.empty(); ++part) {
                    size_t slash = w.find('/');
                    std::string_view p = w.substr(0, slash);
                    if (!p.empty() && !integer(p, idx[part]))
                        return fail("bad face corner '" + std::string(corner) + "'");
                    w = slash == std::string_view::npos ? std::string_view{} : w.substr(slash + 1);
                }
                // Negative indices count back from the latest element.
                const size_t sizes[3] = {v.size(), vt.size(), vn.size()};
                const char* what[3] = {"vertex", "texture coordinate", "normal"};
                for (int part = 0; part < 3; ++part) {
                    // With 8 vertices read so far, -1 becomes 8 and -8 becomes 1. Resolving before
                    // the lookup below lets both spellings of a corner share one vertex.
                    if (idx[part] < 0) idx[part] += long(sizes[part]) + 1;
                    if ((part == 0 || idx[part] != 0) &&
                        (idx[part] < 1 || size_t(idx[part]) > sizes[part]))
                        return fail("face refers to " + std::string(what[part]) + " " +
                                    std::to_string(idx[part]) + " of " +
                                    std::to_string(sizes[part]));
                }
                hasNormals = hasNormals && idx[2] != 0;
                auto key = std::make_tuple(idx[0], idx[1], idx[2]);
                auto it = corners.find(key);
                // A corner without a normal gets a vertex of its own and stays out of `corners`:
                // the flat normal written below belongs to this face alone.
                if (it == corners.end() || !hasNormals) {
                    mesh->positions.push_back(v[size_t(idx[0] - 1)]);
                    mesh->uvs.push_back(idx[1] ? vt[size_t(idx[1] - 1)] : glm::vec2(0));
                    mesh->normals.push_back(idx[2] ? vn[size_t(idx[2] - 1)] : glm::vec3(0));
                    uint32_t id = uint32_t(mesh->positions.size() - 1);
                    if (hasNormals) it = corners.emplace(key, id).first;
                    poly.push_back(id);
                } else {
                    poly.push_back(it->second);
                }
            }
            if (poly.size() < 3) return fail("a face needs at least 3 corners");
            if (!hasNormals) { // flat normal from the polygon (Newell's method handles any convex
                               // shape)
                glm::vec3 n(0);
                // The sum points to the side from which the corners run counter-clockwise:
                // (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). Corners that enclose no area sum to
                // zero and get the up vector.
                for (size_t i = 0; i < poly.size(); ++i) {
                    glm::vec3 a = mesh->positions[poly[i]],
                              b = mesh->positions[poly[(i + 1) % poly.size()]];
                    n += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x),
                                   (a.x - b.x) * (a.y + b.y));
                }
                n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
                for (uint32_t id : poly)
                    mesh->normals[id] = n;
            }
            auto& sub = mesh->subMeshes[current];
            // Fans out from the first corner, n corners giving n - 2 triangles with the winding
            // kept: five give 0-1-2, 0-2-3 and 0-3-4.
            for (size_t i = 1; i + 1 < poly.size(); ++i)
                sub.insert(sub.end(), {poly[0], poly[i], poly[i + 1]});
            anyFace = true;
        }
        // Other statements (o, g, mtllib, s, l, p) carry nothing we draw.
    }
    if (!anyFace) {
        lineNo = 0;
        return fail("no faces");
    }
    return mesh;
}

// A failed read throws; it is caught here so that callers see read and parse failures alike, as
// null plus a message.
MeshPtr loadObjMesh(const std::string& path, std::string* error) {
    try {
        return parseObjMesh(Assets::readText(path), path, error);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

JW_REGISTRATION {
    Assets::registerLoader<Mesh>([](const std::string& rel) {
        std::string error;
        MeshPtr m = loadObjMesh(rel, &error);
        if (!m) throw AssetError(error);
        return m;
    });
}

} // namespace jw
