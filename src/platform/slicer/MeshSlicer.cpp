#include "platform/slicer/MeshSlicer.h"

#include "platform/slicer/Triangulate.h"
#include "platform/slicer/Weld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jw {

namespace {

constexpr uint32_t kNone = ~0u;

// Open-addressing map from a cut edge (its two vertex indices, smaller first) to the index of
// its cut point. Each crossed edge is looked up twice, once from each triangle that has it.
class EdgeMap {
public:
    void reset(size_t expected) {
        size_t cap = 64;
        while (cap < expected * 2)
            cap <<= 1;
        keys_.assign(cap, kEmpty);
        vals_.resize(cap);
        mask_ = cap - 1;
        count_ = 0;
    }

    // The value slot for `key`; `fresh` tells whether it was just added (value unset).
    uint32_t& at(uint64_t key, bool& fresh) {
        if ((count_ + 1) * 2 > keys_.size()) grow();
        size_t i = slot(key);
        while (keys_[i] != kEmpty && keys_[i] != key)
            i = (i + 1) & mask_;
        fresh = keys_[i] == kEmpty;
        if (fresh) {
            keys_[i] = key;
            ++count_;
        }
        return vals_[i];
    }

private:
    static constexpr uint64_t kEmpty = ~0ull;

    size_t slot(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 29) & mask_;
    }

    void grow() {
        std::vector<uint64_t> keys(keys_.size() * 2, kEmpty);
        std::vector<uint32_t> vals(keys.size());
        keys_.swap(keys);
        vals_.swap(vals);
        mask_ = keys_.size() - 1;
        for (size_t j = 0; j < keys.size(); ++j) {
            if (keys[j] == kEmpty) continue;
            size_t i = slot(keys[j]);
            while (keys_[i] != kEmpty)
                i = (i + 1) & mask_;
            keys_[i] = keys[j];
            vals_[i] = vals[j];
        }
    }

    std::vector<uint64_t> keys_;
    std::vector<uint32_t> vals_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Three push_backs: inserting an initializer list goes through the generic range insert,
// which costs a third of the whole cut on big meshes.
inline void push3(std::vector<uint32_t>& v, uint32_t a, uint32_t b, uint32_t c) {
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
}

// A new vertex where a crossed edge meets the plane, present in both halves.
struct CutPoint {
    uint32_t below, above, cap;
};

// An input vertex on the plane: it may be needed by either half, and by the cap.
struct PlaneVertex {
    uint32_t below = kNone, above = kNone, cap = kNone;
};

class Slicer {
public:
    Slicer(const Mesh& in, const glm::dvec3& point, const glm::dvec3& normal, double eps,
           std::vector<int8_t>& side, SliceResult& out)
        : in_(in), p0_(point), n_(normal), eps_(eps), side_(side), below_(out.below),
          above_(out.above) {
        hasNormals_ = in.normals.size() == in.positions.size();
        hasUvs_ = in.uvs.size() == in.positions.size();
    }

    // Returns whether both halves got triangles.
    bool run(uint32_t capSub, size_t subCount) {
        const size_t nv = in_.positions.size();
        size_t counts[3] = {0, 0, 0};
        for (int8_t s : side_)
            ++counts[s + 1];
        const size_t tris = in_.triangleCount();
        const size_t extra = 8 * static_cast<size_t>(std::sqrt(double(tris))) + 64;

        reserve(below_, counts[0] + counts[1] + 2 * extra);
        reserve(above_, counts[2] + counts[1] + 2 * extra);
        below_.subMeshes.resize(subCount);
        above_.subMeshes.resize(subCount);
        const double fb = nv ? double(counts[0] + counts[1]) / double(nv) : 0.5;
        for (size_t k = 0; k < in_.subMeshes.size(); ++k) {
            const double sz = double(in_.subMeshes[k].size());
            below_.subMeshes[k].reserve(size_t(sz * fb * 1.05) + 6 * extra);
            above_.subMeshes[k].reserve(size_t(sz * (1.0 - fb) * 1.05) + 6 * extra);
        }
        cuts_.reserve(extra);
        edges_.reserve(4 * extra);
        edgeMap_.reset(extra);

        // Off-plane vertices belong to one half only and keep their order there; vertices on
        // the plane are copied into a half only when a triangle of that half uses them.
        remap_.resize(nv);
        for (size_t v = 0; v < nv; ++v) {
            if (side_[v] < 0) {
                remap_[v] = copyVertex(below_, uint32_t(v));
            } else if (side_[v] > 0) {
                remap_[v] = copyVertex(above_, uint32_t(v));
            } else {
                remap_[v] = uint32_t(plane_.size());
                plane_.emplace_back();
            }
        }

        for (size_t k = 0; k < in_.subMeshes.size(); ++k)
            sliceSubMesh(k);
        if (belowTris_ == 0 || aboveTris_ == 0) return false;
        buildCaps(capSub);
        return true;
    }

private:
    static void reserve(Mesh& m, size_t n) {
        m.positions.reserve(n);
        m.normals.reserve(n);
        m.uvs.reserve(n);
    }

    uint32_t pushVertex(Mesh& m, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
        m.positions.push_back(p);
        if (hasNormals_) m.normals.push_back(n);
        if (hasUvs_) m.uvs.push_back(uv);
        return uint32_t(m.positions.size() - 1);
    }

    uint32_t copyVertex(Mesh& m, uint32_t v) {
        m.positions.push_back(in_.positions[v]);
        if (hasNormals_) m.normals.push_back(in_.normals[v]);
        if (hasUvs_) m.uvs.push_back(in_.uvs[v]);
        return uint32_t(m.positions.size() - 1);
    }

    uint32_t belowOf(uint32_t v) {
        if (side_[v] < 0) return remap_[v];
        PlaneVertex& pv = plane_[remap_[v]];
        if (pv.below == kNone) pv.below = copyVertex(below_, v);
        return pv.below;
    }

    uint32_t aboveOf(uint32_t v) {
        if (side_[v] > 0) return remap_[v];
        PlaneVertex& pv = plane_[remap_[v]];
        if (pv.above == kNone) pv.above = copyVertex(above_, v);
        return pv.above;
    }

    uint32_t capOf(uint32_t v) {
        PlaneVertex& pv = plane_[remap_[v]];
        if (pv.cap == kNone) {
            pv.cap = uint32_t(capPoints_.size());
            capPoints_.push_back(in_.positions[v]);
        }
        return pv.cap;
    }

    double distance(uint32_t v) const { return glm::dot(glm::dvec3(in_.positions[v]) - p0_, n_); }

    // The point is interpolated from the edge's end below the plane towards its end above
    // whichever triangle asks, so both triangles of an edge, and the copies of an edge along a
    // seam, get the very same position.
    const CutPoint& cutOf(uint32_t a, uint32_t b) {
        const uint64_t key = uint64_t(std::min(a, b)) << 32 | std::max(a, b);
        bool fresh;
        uint32_t& slot = edgeMap_.at(key, fresh);
        if (!fresh) return cuts_[slot];
        const uint32_t lo = side_[a] < 0 ? a : b, hi = lo == a ? b : a;
        const double dl = distance(lo), dh = distance(hi);
        const double t = dl / (dl - dh);
        const glm::dvec3 pl = in_.positions[lo], ph = in_.positions[hi];
        const glm::vec3 p = glm::vec3(pl + t * (ph - pl));
        const float tf = float(t);
        glm::vec3 n(0.0f);
        if (hasNormals_) {
            n = glm::mix(in_.normals[lo], in_.normals[hi], tf);
            const float len2 = glm::dot(n, n);
            n = len2 > 1e-20f ? n / std::sqrt(len2) : in_.normals[lo];
        }
        const glm::vec2 uv = hasUvs_ ? glm::mix(in_.uvs[lo], in_.uvs[hi], tf) : glm::vec2(0.0f);
        slot = uint32_t(cuts_.size());
        cuts_.push_back({pushVertex(below_, p, n, uv), pushVertex(above_, p, n, uv),
                         uint32_t(capPoints_.size())});
        capPoints_.push_back(p);
        return cuts_.back();
    }

    void addEdge(uint32_t capA, uint32_t capB) {
        edges_.push_back(capA);
        edges_.push_back(capB);
    }

    void sliceSubMesh(size_t k) {
        const std::vector<uint32_t>& idx = in_.subMeshes[k];
        std::vector<uint32_t>& outB = below_.subMeshes[k];
        std::vector<uint32_t>& outA = above_.subMeshes[k];
        const size_t nv = in_.positions.size();
        const int8_t* side = side_.data();
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
            if (v[0] >= nv || v[1] >= nv || v[2] >= nv) continue;
            const int8_t s[3] = {side[v[0]], side[v[1]], side[v[2]]};
            const int lo = std::min({s[0], s[1], s[2]}), hi = std::max({s[0], s[1], s[2]});
            if (hi <= 0 && lo < 0) {
                push3(outB, belowOf(v[0]), belowOf(v[1]), belowOf(v[2]));
                ++belowTris_;
                // An edge lying in the plane may border the other half: a candidate cap edge.
                if ((s[0] == 0) + (s[1] == 0) + (s[2] == 0) == 2) {
                    const int e = s[0] == 0 ? (s[1] == 0 ? 0 : 2) : 1;
                    addEdge(capOf(v[e]), capOf(v[(e + 1) % 3]));
                }
            } else if (lo >= 0 && hi > 0) {
                push3(outA, aboveOf(v[0]), aboveOf(v[1]), aboveOf(v[2]));
                ++aboveTris_;
            } else if (lo < 0) {
                split(v, s, outB, outA);
            } else {
                coplanar(v, outB, outA);
            }
        }
    }

    // A triangle in the plane closes the half it faces away from; on the below side its edges
    // are cap edge candidates like any other edge in the plane.
    void coplanar(const uint32_t v[3], std::vector<uint32_t>& outB, std::vector<uint32_t>& outA) {
        const glm::dvec3 a = in_.positions[v[0]], b = in_.positions[v[1]], c = in_.positions[v[2]];
        if (glm::dot(glm::cross(b - a, c - a), n_) >= 0) {
            push3(outB, belowOf(v[0]), belowOf(v[1]), belowOf(v[2]));
            ++belowTris_;
            for (int e = 0; e < 3; ++e)
                addEdge(capOf(v[e]), capOf(v[(e + 1) % 3]));
        } else {
            push3(outA, aboveOf(v[0]), aboveOf(v[1]), aboveOf(v[2]));
            ++aboveTris_;
        }
    }

    // Walks the triangle once, putting each corner into the half (or halves) it belongs to and
    // a cut point into both wherever an edge changes side: a triangle and a quad come out.
    void split(const uint32_t v[3], const int8_t s[3], std::vector<uint32_t>& outB,
               std::vector<uint32_t>& outA) {
        uint32_t pb[4], pa[4], cap[4];
        int nb = 0, na = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (s[i] <= 0) {
                cap[nb] = s[i] == 0 ? capOf(v[i]) : kNone;
                pb[nb++] = belowOf(v[i]);
            }
            if (s[i] >= 0) pa[na++] = aboveOf(v[i]);
            if (s[i] * s[j] < 0) {
                const CutPoint& c = cutOf(v[i], v[j]);
                cap[nb] = c.cap;
                pb[nb++] = c.below;
                pa[na++] = c.above;
            }
        }
        emitPolygon(below_, outB, pb, nb);
        emitPolygon(above_, outA, pa, na);
        ++belowTris_;
        ++aboveTris_;
        for (int i = 0; i < nb; ++i) {
            const int j = (i + 1) % nb;
            if (cap[i] != kNone && cap[j] != kNone) addEdge(cap[i], cap[j]);
        }
    }

    static void emitPolygon(const Mesh& m, std::vector<uint32_t>& out, const uint32_t* p, int n) {
        if (n == 3) {
            push3(out, p[0], p[1], p[2]);
            return;
        }
        // A convex quad: split along the shorter diagonal for the better-shaped pair.
        const glm::vec3 d02 = m.positions[p[0]] - m.positions[p[2]];
        const glm::vec3 d13 = m.positions[p[1]] - m.positions[p[3]];
        if (glm::dot(d02, d02) <= glm::dot(d13, d13)) {
            push3(out, p[0], p[1], p[2]);
            push3(out, p[0], p[2], p[3]);
        } else {
            push3(out, p[1], p[2], p[3]);
            push3(out, p[1], p[3], p[0]);
        }
    }

    void buildCaps(uint32_t capSub) {
        if (edges_.empty()) return;

        // Points along a seam are separate vertices with (nearly) equal positions: weld them so
        // the loops join up.
        std::vector<glm::dvec3> pts(capPoints_.begin(), capPoints_.end());
        std::vector<uint32_t> group;
        const uint32_t groups = weldPoints(pts, eps_, group);
        std::vector<uint32_t> rep(groups, kNone);
        for (uint32_t i = 0; i < uint32_t(group.size()); ++i)
            if (rep[group[i]] == kNone) rep[group[i]] = i;

        // An edge in the plane with a below triangle on each side appears once each way and
        // is no boundary: cancel such pairs. Key: smaller, larger, direction bit.
        std::vector<uint64_t> keys;
        keys.reserve(edges_.size() / 2);
        for (size_t i = 0; i < edges_.size(); i += 2) {
            const uint64_t a = group[edges_[i]], b = group[edges_[i + 1]];
            if (a == b) continue;
            keys.push_back(std::min(a, b) << 33 | std::max(a, b) << 1 | (a > b ? 1 : 0));
        }
        std::sort(keys.begin(), keys.end());
        // The cap runs each boundary edge the other way round.
        std::vector<uint32_t> from, to;
        from.reserve(keys.size());
        to.reserve(keys.size());
        for (size_t i = 0; i < keys.size();) {
            const uint64_t pair = keys[i] >> 1;
            long net = 0;
            size_t j = i;
            for (; j < keys.size() && keys[j] >> 1 == pair; ++j)
                net += (keys[j] & 1) ? -1 : 1;
            const uint32_t lo = uint32_t(pair >> 32), hi = uint32_t(pair & 0xffffffffu);
            for (; net > 0; --net) {
                from.push_back(hi);
                to.push_back(lo);
            }
            for (; net < 0; ++net) {
                from.push_back(lo);
                to.push_back(hi);
            }
            i = j;
        }
        if (from.empty()) return;

        // Edges by start point, then walk them into closed loops. A point where loops touch
        // has several ways out; any choice still gives closed loops.
        std::vector<uint32_t> first(groups + 1, 0), order(from.size());
        for (uint32_t f : from)
            ++first[f + 1];
        for (uint32_t g = 0; g < groups; ++g)
            first[g + 1] += first[g];
        {
            std::vector<uint32_t> fill(first.begin(), first.end() - 1);
            for (uint32_t e = 0; e < uint32_t(from.size()); ++e)
                order[fill[from[e]]++] = e;
        }
        std::vector<uint32_t> cursor(first.begin(), first.end() - 1);
        std::vector<uint8_t> used(from.size(), 0);
        auto nextEdge = [&](uint32_t g) -> uint32_t {
            while (cursor[g] < first[g + 1]) {
                const uint32_t e = order[cursor[g]++];
                if (!used[e]) return e;
            }
            return kNone;
        };

        std::vector<uint32_t> ringVerts, ringStarts{0}, loop;
        for (uint32_t e0 = 0; e0 < uint32_t(from.size()); ++e0) {
            if (used[e0]) continue;
            used[e0] = 1;
            loop.assign(1, from[e0]);
            uint32_t g = to[e0];
            bool closed = true;
            while (g != loop[0]) {
                loop.push_back(g);
                const uint32_t e = nextEdge(g);
                if (e == kNone) {
                    closed = false; // the cut of an open mesh: nothing to fill
                    break;
                }
                used[e] = 1;
                g = to[e];
            }
            if (!closed || loop.size() < 3) continue;
            ringVerts.insert(ringVerts.end(), loop.begin(), loop.end());
            ringStarts.push_back(uint32_t(ringVerts.size()));
        }
        if (ringStarts.size() < 2) return;

        // Plane axes with u × v = n, so counter-clockwise in (u, v) faces along +n.
        const glm::dvec3 a =
            std::abs(n_.x) < std::abs(n_.y)
                ? (std::abs(n_.x) < std::abs(n_.z) ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 0, 1))
                : (std::abs(n_.y) < std::abs(n_.z) ? glm::dvec3(0, 1, 0) : glm::dvec3(0, 0, 1));
        const glm::dvec3 u = glm::normalize(glm::cross(a, n_));
        const glm::dvec3 w = glm::cross(n_, u);
        std::vector<glm::dvec2> flat(groups);
        for (uint32_t gi = 0; gi < groups; ++gi) {
            if (rep[gi] == kNone) continue;
            const glm::dvec3 d = pts[rep[gi]] - p0_;
            flat[gi] = glm::dvec2(glm::dot(d, u), glm::dot(d, w));
        }

        std::vector<uint32_t> tris;
        tris.reserve(3 * ringVerts.size());
        triangulateRings(flat, ringVerts, ringStarts, tris);

        // Cap vertices: one per loop point and half, with the plane normal facing out of it.
        std::vector<uint32_t> capB(groups, kNone), capA(groups, kNone);
        const glm::vec3 nb = glm::vec3(n_);
        for (uint32_t gi : ringVerts) {
            if (capB[gi] != kNone) continue;
            const glm::vec3 p = capPoints_[rep[gi]];
            const glm::vec2 uv = glm::vec2(flat[gi]);
            capB[gi] = pushVertex(below_, p, nb, uv);
            capA[gi] = pushVertex(above_, p, -nb, uv);
        }
        std::vector<uint32_t>& outB = below_.subMeshes[capSub];
        std::vector<uint32_t>& outA = above_.subMeshes[capSub];
        outB.reserve(outB.size() + tris.size());
        outA.reserve(outA.size() + tris.size());
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            push3(outB, capB[tris[i]], capB[tris[i + 1]], capB[tris[i + 2]]);
            push3(outA, capA[tris[i]], capA[tris[i + 2]], capA[tris[i + 1]]);
        }
    }

    const Mesh& in_;
    const glm::dvec3 p0_, n_;
    const double eps_;
    const std::vector<int8_t>& side_;
    Mesh& below_;
    Mesh& above_;
    bool hasNormals_ = false, hasUvs_ = false;
    size_t belowTris_ = 0, aboveTris_ = 0;

    std::vector<uint32_t> remap_;    // off-plane vertex: index in its half; else into plane_
    std::vector<PlaneVertex> plane_; // input vertices on the plane
    std::vector<CutPoint> cuts_;
    EdgeMap edgeMap_;
    std::vector<glm::vec3> capPoints_; // every point on the plane that a cap edge can use
    std::vector<uint32_t> edges_;      // pairs of capPoints_: below's edges in the plane
};

void fillWhole(SliceResult& r, const Mesh& mesh, bool below, size_t subCount) {
    Mesh& whole = below ? r.below : r.above;
    Mesh& empty = below ? r.above : r.below;
    const std::string name = whole.name;
    whole = mesh;
    whole.name = name;
    whole.revision = empty.revision;
    whole.subMeshes.resize(subCount);
    empty.positions.clear();
    empty.normals.clear();
    empty.uvs.clear();
    empty.subMeshes.assign(subCount, {});
}

} // namespace

uint32_t capSubMeshIndex(const Mesh& mesh, bool capIsNewSubMesh) {
    const uint32_t s = uint32_t(mesh.subMeshes.size());
    return capIsNewSubMesh ? s : (s == 0 ? 0 : s - 1);
}

SliceResult sliceMesh(const Mesh& mesh, const SlicePlane& plane, bool capIsNewSubMesh) {
    SliceResult r;
    r.below.name = mesh.name + ".below";
    r.above.name = mesh.name + ".above";
    r.below.revision = r.above.revision = mesh.revision + 1;
    r.below.solid = r.above.solid = mesh.solid; // the cut is capped, so closed stays closed
    const uint32_t capSub = capSubMeshIndex(mesh, capIsNewSubMesh);
    const size_t subCount = std::max<size_t>(mesh.subMeshes.size(), capSub + 1);

    const glm::dvec3 n(plane.normal);
    const double len = glm::length(n);
    const glm::dvec3 p0(plane.point);
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(p0.x + p0.y + p0.z)) {
        fillWhole(r, mesh, true, subCount);
        return r;
    }
    const glm::dvec3 nn = n / len;

    // "On the plane" is relative to the mesh's size (and to its distance from the origin,
    // which sets how finely float positions resolve).
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-lo);
    for (const glm::vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const size_t nv = mesh.positions.size();
    double scale = 0;
    if (nv) {
        const glm::dvec3 ext = glm::dvec3(hi) - glm::dvec3(lo);
        const glm::dvec3 reach = glm::max(glm::abs(glm::dvec3(hi)), glm::abs(glm::dvec3(lo)));
        scale = std::max({ext.x, ext.y, ext.z, reach.x, reach.y, reach.z});
    }
    const double eps = 1e-6 * std::max(scale, 1e-30);

    std::vector<int8_t> side(nv);
    bool anyBelow = false, anyAbove = false;
    for (size_t v = 0; v < nv; ++v) {
        const double d = glm::dot(glm::dvec3(mesh.positions[v]) - p0, nn);
        const int8_t s = d < -eps ? -1 : (d > eps ? 1 : 0);
        side[v] = s;
        anyBelow |= s < 0;
        anyAbove |= s > 0;
    }
    if (!anyBelow || !anyAbove) {
        fillWhole(r, mesh, anyBelow || !anyAbove, subCount);
        return r;
    }

    Slicer slicer(mesh, p0, nn, eps, side, r);
    if (!slicer.run(capSub, subCount)) {
        // Only unused vertices lay on the far side: the plane misses the surface.
        SliceResult whole;
        whole.below.name = r.below.name;
        whole.above.name = r.above.name;
        whole.below.revision = whole.above.revision = r.below.revision;
        const bool hasBelow = r.below.triangleCount() > 0 || r.above.triangleCount() == 0;
        fillWhole(whole, mesh, hasBelow, subCount);
        return whole;
    }
    r.intersected = true;
    return r;
}

} // namespace jw
