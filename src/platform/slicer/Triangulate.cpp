#include "platform/slicer/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jw {

namespace {

constexpr uint32_t kNil = ~0u;

double orient(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Twice the signed area, taken about the first point to keep the products small.
double ringArea2(std::span<const glm::dvec2> pts, std::span<const uint32_t> ring) {
    const glm::dvec2 o = pts[ring[0]];
    double a = 0;
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        a += orient(o, pts[ring[i]], pts[ring[i + 1]]);
    return a;
}

bool pointInRing(const glm::dvec2& p, std::span<const glm::dvec2> pts,
                 std::span<const uint32_t> ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::dvec2& a = pts[ring[i]];
        const glm::dvec2& b = pts[ring[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Rings live as doubly linked lists of nodes; a bridge to a hole duplicates its two end nodes,
// so one point can appear at several nodes.
class EarClipper {
public:
    EarClipper(std::span<const glm::dvec2> pts, double eps, std::vector<uint32_t>& out)
        : pts_(pts), eps_(eps), out_(out) {}

    uint32_t addRing(std::span<const uint32_t> ring, bool reversed) {
        const uint32_t first = static_cast<uint32_t>(pt_.size());
        const uint32_t n = static_cast<uint32_t>(ring.size());
        for (uint32_t k = 0; k < n; ++k) {
            pt_.push_back(reversed ? ring[n - 1 - k] : ring[k]);
            prev_.push_back(first + (k + n - 1) % n);
            next_.push_back(first + (k + 1) % n);
        }
        flags_.resize(pt_.size(), kAlive);
        return first;
    }

    // Joins a clockwise hole to the counter-clockwise ring through `outer` by a two-way bridge
    // from the hole's rightmost point to a point of the ring it can see.
    void addHole(uint32_t outer, uint32_t hole) {
        uint32_t m = hole;
        for (uint32_t k = next_[hole]; k != hole; k = next_[k])
            if (at(k).x > at(m).x || (at(k).x == at(m).x && at(k).y < at(m).y)) m = k;
        const uint32_t p = findBridge(m, outer);
        const uint32_t p2 = duplicate(p), m2 = duplicate(m);
        const uint32_t pn = next_[p], mp = prev_[m];
        next_[p] = m;
        prev_[m] = p;
        next_[mp] = m2;
        prev_[m2] = mp;
        next_[m2] = p2;
        prev_[p2] = m2;
        next_[p2] = pn;
        prev_[pn] = p2;
    }

    // Ear clipping of the counter-clockwise ring through `start`. Only non-convex nodes can lie
    // inside an ear, so only they are tested. When a whole round finds no ear (rings that touch
    // themselves, collinear runs, float noise), collinear tips are accepted next, and as a last
    // resort the widest corner is cut, which keeps the fill watertight.
    void clip(uint32_t start, bool flip) {
        size_t n = 1;
        for (uint32_t k = next_[start]; k != start; k = next_[k])
            ++n;
        if (n < 3) return;
        cand_.clear();
        uint32_t k = start;
        do {
            refresh(k);
            k = next_[k];
        } while (k != start);

        uint32_t ear = start;
        size_t stall = 0;
        int mode = 0;
        while (n > 3) {
            bool take;
            if (mode < 2) {
                const double a = orient(at(prev_[ear]), at(ear), at(next_[ear]));
                take = (mode == 0 ? a > eps_ : a >= -eps_) && !anyInside(ear);
            } else {
                ear = widestCorner(ear);
                take = true;
            }
            if (take) {
                const uint32_t a = prev_[ear], c = next_[ear];
                emit(a, ear, c, flip);
                next_[a] = c;
                prev_[c] = a;
                flags_[ear] &= ~kAlive;
                --n;
                refresh(a);
                refresh(c);
                // Moving on past the neighbour spreads the cuts instead of fanning from one
                // point, which gives fewer slivers.
                ear = next_[c];
                stall = 0;
                mode = 0;
            } else {
                ear = next_[ear];
                if (++stall >= n) {
                    ++mode;
                    stall = 0;
                }
            }
        }
        emit(prev_[ear], ear, next_[ear], flip);
    }

private:
    static constexpr uint8_t kAlive = 1, kReflex = 2, kListed = 4;

    const glm::dvec2& at(uint32_t k) const { return pts_[pt_[k]]; }

    uint32_t duplicate(uint32_t k) {
        pt_.push_back(pt_[k]);
        prev_.push_back(prev_[k]);
        next_.push_back(next_[k]);
        flags_.push_back(kAlive);
        return static_cast<uint32_t>(pt_.size() - 1);
    }

    void emit(uint32_t a, uint32_t b, uint32_t c, bool flip) {
        out_.push_back(pt_[a]);
        out_.push_back(flip ? pt_[c] : pt_[b]);
        out_.push_back(flip ? pt_[b] : pt_[c]);
    }

    void refresh(uint32_t k) {
        const bool reflex = orient(at(prev_[k]), at(k), at(next_[k])) <= eps_;
        if (reflex) {
            flags_[k] |= kReflex;
            if (!(flags_[k] & kListed)) {
                flags_[k] |= kListed;
                cand_.push_back(k);
            }
        } else {
            flags_[k] &= ~kReflex;
        }
    }

    // Whether a non-convex node other than the ear's corners lies in or on the ear. Drops
    // nodes that died or turned convex from the list on the way.
    bool anyInside(uint32_t ear) {
        const uint32_t a = prev_[ear], c = next_[ear];
        const uint32_t pa = pt_[a], pb = pt_[ear], pc = pt_[c];
        const glm::dvec2 A = at(a), B = at(ear), C = at(c);
        const glm::dvec2 lo = glm::min(A, glm::min(B, C)), hi = glm::max(A, glm::max(B, C));
        bool hit = false;
        size_t w = 0;
        for (size_t r = 0; r < cand_.size(); ++r) {
            const uint32_t k = cand_[r];
            if ((flags_[k] & (kAlive | kReflex)) != (kAlive | kReflex)) {
                flags_[k] &= ~kListed;
                continue;
            }
            cand_[w++] = k;
            if (hit) continue;
            const uint32_t pk = pt_[k];
            if (pk == pa || pk == pb || pk == pc) continue;
            const glm::dvec2& P = at(k);
            if (P.x < lo.x || P.y < lo.y || P.x > hi.x || P.y > hi.y) continue;
            if (P == A || P == B || P == C) continue;
            // Points on the ear's edges block it too, with a margin: cutting an ear whose
            // diagonal runs through a point would leave a flat triangle behind.
            if (orient(A, B, P) >= -eps_ && orient(B, C, P) >= -eps_ && orient(C, A, P) >= -eps_)
                hit = true;
        }
        cand_.resize(w);
        return hit;
    }

    uint32_t widestCorner(uint32_t start) const {
        uint32_t best = start;
        double bestArea = -std::numeric_limits<double>::infinity();
        uint32_t k = start;
        do {
            const double a = orient(at(prev_[k]), at(k), at(next_[k]));
            if (a > bestArea) {
                bestArea = a;
                best = k;
            }
            k = next_[k];
        } while (k != start);
        return best;
    }

    // Whether point m lies inside the corner of the counter-clockwise ring at node k.
    bool cornerContains(uint32_t k, const glm::dvec2& m) const {
        const glm::dvec2 &a = at(prev_[k]), &p = at(k), &b = at(next_[k]);
        const bool left1 = orient(a, p, m) >= 0, left2 = orient(p, b, m) >= 0;
        return orient(a, p, b) >= 0 ? (left1 && left2) : (left1 || left2);
    }

    // A node of the ring through `outer` that hole node m can see: cast a ray from m towards
    // +x, take the nearest edge it meets, then the point of that edge furthest along the ray,
    // unless ring points inside the triangle m, hit, that point block the view; then the one
    // of those closest in angle to the ray.
    uint32_t findBridge(uint32_t m, uint32_t outer) const {
        const glm::dvec2 M = at(m);
        double hitX = std::numeric_limits<double>::infinity();
        uint32_t cand = kNil;
        bool onVertex = false;
        uint32_t p = outer;
        do {
            const uint32_t q = next_[p];
            const glm::dvec2 &a = at(p), &b = at(q);
            if ((a.y <= M.y && b.y >= M.y) || (b.y <= M.y && a.y >= M.y)) {
                double x;
                uint32_t end;
                bool vertex = false;
                if (a.y == M.y || b.y == M.y) {
                    // The ray passes through an end point (or runs along the edge): that point
                    // is the bridge candidate itself.
                    const bool useA = a.y == M.y && (b.y != M.y || a.x < b.x || b.x < M.x);
                    end = useA ? p : q;
                    x = at(end).x;
                    vertex = true;
                } else {
                    x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
                    end = a.x > b.x ? p : q;
                }
                if (x >= M.x && x < hitX) {
                    hitX = x;
                    cand = end;
                    onVertex = vertex;
                }
            }
            p = q;
        } while (p != outer);

        if (cand == kNil) {
            // The hole is not inside this ring after all (bad nesting from degenerate input):
            // any bridge keeps the fill watertight, so take the nearest point.
            double best = std::numeric_limits<double>::infinity();
            p = outer;
            do {
                const glm::dvec2 d = at(p) - M;
                if (glm::dot(d, d) < best) {
                    best = glm::dot(d, d);
                    cand = p;
                }
                p = next_[p];
            } while (p != outer);
            return pickCorner(cand, M, outer);
        }

        if (!onVertex) {
            const glm::dvec2 I(hitX, M.y), C = at(cand);
            double bestTan = std::numeric_limits<double>::infinity(), bestDist = bestTan;
            uint32_t chosen = cand;
            p = outer;
            do {
                const glm::dvec2& v = at(p);
                if (p != cand && v != C && v.x > M.x) {
                    const double o1 = orient(M, I, v), o2 = orient(I, C, v), o3 = orient(C, M, v);
                    const bool inside =
                        (o1 >= 0 && o2 >= 0 && o3 >= 0) || (o1 <= 0 && o2 <= 0 && o3 <= 0);
                    if (inside) {
                        const double t = std::abs(v.y - M.y) / (v.x - M.x);
                        const double d = v.x - M.x;
                        if (t < bestTan || (t == bestTan && d < bestDist)) {
                            bestTan = t;
                            bestDist = d;
                            chosen = p;
                        }
                    }
                }
                p = next_[p];
            } while (p != outer);
            cand = chosen;
        }
        return pickCorner(cand, M, outer);
    }

    // Of the nodes sharing cand's point (earlier bridges duplicate points), the one whose
    // corner holds m, so the new bridge does not cross the old one.
    uint32_t pickCorner(uint32_t cand, const glm::dvec2& m, uint32_t outer) const {
        const uint32_t point = pt_[cand];
        uint32_t p = outer;
        do {
            if (pt_[p] == point && cornerContains(p, m)) return p;
            p = next_[p];
        } while (p != outer);
        return cand;
    }

    std::span<const glm::dvec2> pts_;
    double eps_;
    std::vector<uint32_t>& out_;
    std::vector<uint32_t> pt_, prev_, next_, cand_;
    std::vector<uint8_t> flags_;
};

} // namespace

void triangulateRings(std::span<const glm::dvec2> points, std::span<const uint32_t> ringVerts,
                      std::span<const uint32_t> ringStarts, std::vector<uint32_t>& triangles) {
    if (ringStarts.size() < 2) return;
    const size_t rings = ringStarts.size() - 1;
    auto ring = [&](size_t r) {
        return ringVerts.subspan(ringStarts[r], ringStarts[r + 1] - ringStarts[r]);
    };

    glm::dvec2 lo(std::numeric_limits<double>::infinity()), hi(-lo);
    for (uint32_t v : ringVerts) {
        lo = glm::min(lo, points[v]);
        hi = glm::max(hi, points[v]);
    }
    const double extent = std::max(hi.x - lo.x, hi.y - lo.y);
    if (!(extent > 0) || !std::isfinite(extent)) {
        // Everything on one point: still close every ring, with flat triangles.
        for (size_t r = 0; r < rings; ++r) {
            const auto rv = ring(r);
            for (size_t i = 1; i + 1 < rv.size(); ++i)
                triangles.insert(triangles.end(), {rv[0], rv[i], rv[i + 1]});
        }
        return;
    }
    const double eps = 1e-14 * extent * extent;

    std::vector<double> area(rings);
    double total = 0;
    for (size_t r = 0; r < rings; ++r) {
        area[r] = ring(r).size() >= 3 ? ringArea2(points, ring(r)) : 0.0;
        total += area[r];
    }
    // A mesh wound clockwise from outside gives clockwise outlines: fill as if mirrored and
    // wind the triangles back.
    const bool flip = total < 0;
    const double sign = flip ? -1.0 : 1.0;

    std::vector<uint32_t> owner(rings, kNil);
    for (size_t h = 0; h < rings; ++h) {
        if (ring(h).size() < 3 || sign * area[h] >= 0) continue;
        const glm::dvec2 probe = points[ring(h)[0]];
        double best = std::numeric_limits<double>::infinity();
        for (size_t o = 0; o < rings; ++o) {
            if (ring(o).size() < 3 || sign * area[o] < 0 || sign * area[o] >= best) continue;
            if (pointInRing(probe, points, ring(o))) {
                best = sign * area[o];
                owner[h] = static_cast<uint32_t>(o);
            }
        }
    }

    EarClipper clipper(points, eps, triangles);
    std::vector<std::pair<double, uint32_t>> holes;
    for (size_t o = 0; o < rings; ++o) {
        if (ring(o).size() < 3) continue;
        if (sign * area[o] < 0) {
            if (owner[o] == kNil) {
                // A hole in nothing: fill it on its own, keeping its winding.
                clipper.clip(clipper.addRing(ring(o), !flip), !flip);
            }
            continue;
        }
        // Holes go in by decreasing rightmost x, so no ray from a later hole can meet an
        // earlier one that is not yet part of the ring.
        holes.clear();
        for (size_t h = 0; h < rings; ++h) {
            if (owner[h] != o) continue;
            double maxX = -std::numeric_limits<double>::infinity();
            for (uint32_t v : ring(h))
                maxX = std::max(maxX, points[v].x);
            holes.emplace_back(maxX, static_cast<uint32_t>(h));
        }
        std::sort(holes.begin(), holes.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        const uint32_t head = clipper.addRing(ring(o), flip);
        for (const auto& [x, h] : holes)
            clipper.addHole(head, clipper.addRing(ring(h), flip));
        clipper.clip(head, flip);
    }
}

} // namespace jw
