/*
 * Computes where interface objects land on their canvas. A Frame carries origin, scale and local
 * rect down the tree, and childFrame() derives a child's frame from its parent's. placementOf()
 * climbs from one object to its canvas and replays the frames downwards, while walk() goes through
 * whole canvases in sorting order. Both use the same step, so a single lookup and a full walk
 * agree on the rect.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiWalk.h"
#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace jw {

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(transform().localPosition()); }

// Only x and y are replaced; the transform's z is kept.
void RectTransform::setAnchoredPosition(glm::vec2 p) {
    const glm::vec3 l = transform().localPosition();
    transform().setLocalPosition(glm::vec3(p, l.z));
}

glm::vec2 RectTransform::rectSize() const {
    const UiPlacement p = placementOf(gameObject());
    // Without a canvas, or with a zero scale that cannot be divided out, sizeDelta is the
    // fallback. Otherwise a rect 200 wide at scale 2 gives 100.
    if (!p.canvas || p.scale.x == 0 || p.scale.y == 0) return sizeDelta;
    return glm::abs(p.rect.size() / p.scale);
}

namespace {

// A disabled canvas counts as none, so its object is laid out like an ordinary child.
Canvas* canvasOn(const SceneObject& o) {
    Canvas* c = o.GetComponent<Canvas>();
    return c && c->enabled() ? c : nullptr;
}

// One level of the layout: the frame a child is placed in.
struct Frame {
    glm::vec2 origin{0};       // canvas units: where the local (0, 0) is (the pivot point)
    glm::vec2 scale{1};        // accumulated local scale
    glm::vec2 lmin{0}, lmax{0}; // the rect in local unscaled units, relative to the origin
    float rotation = 0;
    glm::vec2 pivot{0};
};

// Example along x: in a parent spanning 0 to 1080, with both anchors and the pivot at 0.5,
// sizeDelta 100 and local position 20, the anchor box is the point 540 and the pivot point 560.
// lmin and lmax are -50 and 50, so at scale 1 the rect spans 510 to 610.
Frame childFrame(const Frame& parent, const SceneObject& child) {
    Frame f;
    const Transform& t = child.transform();
    const glm::vec2 ls(t.localScale());
    const float rz = t.localEulerAngles().z;
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
        const glm::vec2 psize = parent.lmax - parent.lmin;
        const glm::vec2 amin = parent.lmin + rt->anchorMin * psize;
        const glm::vec2 amax = parent.lmin + rt->anchorMax * psize;
        const glm::vec2 size = (amax - amin) + rt->sizeDelta;
        const glm::vec2 pivotPoint = amin + rt->pivot * (amax - amin) + glm::vec2(t.localPosition());
        f.origin = parent.origin + parent.scale * pivotPoint;
        f.lmin = -rt->pivot * size;
        f.lmax = (glm::vec2(1) - rt->pivot) * size;
        f.pivot = rt->pivot;
    } else {
        f.origin = parent.origin + parent.scale * glm::vec2(t.localPosition());
        f.lmin = parent.lmin;
        f.lmax = parent.lmax;
        const glm::vec2 sz = f.lmax - f.lmin;
        // Expresses the origin as a fraction of the inherited rect: lmin -50 and lmax 50 give 0.5.
        // An empty side has no such fraction and takes the middle.
        f.pivot = glm::vec2(sz.x != 0 ? -f.lmin.x / sz.x : 0.5f, sz.y != 0 ? -f.lmin.y / sz.y : 0.5f);
    }
    f.scale = parent.scale * ls;
    // Angles above 180 are read as negative turns, 350 as -10, before being summed. The rect
    // itself is not rotated.
    f.rotation = parent.rotation + (rz > 180 ? rz - 360 : rz);
    return f;
}

UiRect rectOf(const Frame& f) {
    const glm::vec2 a = f.origin + f.scale * f.lmin;
    // A negative scale swaps the two corners, so the minimum and maximum are taken again.
    const glm::vec2 b = f.origin + f.scale * f.lmax;
    return UiRect{glm::min(a, b), glm::max(a, b)};
}

} // namespace

UiPlacement placementOf(const SceneObject& obj) {
    UiPlacement out;
    static thread_local std::vector<const SceneObject*> chain; // kept: no allocation per call
    chain.clear();
    const SceneObject* root = nullptr;
    // Stops at the nearest enabled canvas. An object carrying one itself leaves the chain empty
    // and gets the whole canvas as its rect. Unlike walk(), this does not check activeSelf() on
    // the way.
    for (const SceneObject* o = &obj; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        if (canvasOn(*o)) {
            root = o;
            break;
        }
        chain.push_back(o);
    }
    if (!root) return out;
    Canvas* canvas = canvasOn(*root);
    Frame f;
    f.lmax = canvas->size();
    // The chain was gathered child first, but frames build from the canvas down, hence the reverse
    // order.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = childFrame(f, **it);
    out.canvas = canvas;
    out.rect = rectOf(f);
    out.scale = f.scale;
    out.rotation = f.rotation;
    out.pivot = f.pivot;
    return out;
}

glm::vec2 canvasToScreen(const Canvas& c, glm::vec2 p) {
    const float s = c.scaleFactor();
    return {p.x * s, float(Input::screenSize().y) - p.y * s};
}

glm::vec2 screenToCanvas(const Canvas& c, glm::vec2 px) {
    const float s = c.scaleFactor();
    return {px.x / s, (float(Input::screenSize().y) - px.y) / s};
}

PixelRect screenRectOf(const SceneObject& obj) {
    const UiPlacement p = placementOf(obj);
    if (!p.canvas) return {};
    // The y axis flips, so the top edge in pixels comes from max.y.
    const glm::vec2 a = canvasToScreen(*p.canvas, glm::vec2(p.rect.min.x, p.rect.max.y)); // top left
    const glm::vec2 b = canvasToScreen(*p.canvas, glm::vec2(p.rect.max.x, p.rect.min.y));
    return PixelRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

namespace uidetail {
namespace {
void walkChildren(const SceneObject& parent, const Frame& pf, Canvas& canvas,
                  const std::function<void(SceneObject&, const UiPlacement&)>& visit) {
    for (Transform* ct : parent.transform().children()) {
        SceneObject& child = ct->gameObject();
        // Skips the whole subtree, not just this object.
        if (!child.activeSelf()) continue;
        if (canvasOn(child)) continue; // a nested canvas is a root of its own
        const Frame f = childFrame(pf, child);
        UiPlacement p;
        p.canvas = &canvas;
        p.rect = rectOf(f);
        p.scale = f.scale;
        p.rotation = f.rotation;
        p.pivot = f.pivot;
        // Parents are visited before their children, and siblings in transform order.
        visit(child, p);
        walkChildren(child, f, canvas, visit);
    }
}
} // namespace

void walk(const std::function<void(SceneObject&, const UiPlacement&)>& visit) {
    // Kept between frames so that walking the interface allocates nothing; a visit may walk
    // again (hit tests from inside a draw pass), so each depth has its own list.
    static thread_local std::vector<std::vector<Canvas*>> lists;
    static thread_local size_t depth = 0;
    if (lists.size() <= depth) lists.resize(depth + 1);
    std::vector<Canvas*>& canvases = lists[depth];
    canvases.clear();
    // Raises the depth once this level's list is chosen, and lowers it on every way out, including
    // an exception from a visit.
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } guard;
    Engine::get().FindObjectsOfType(canvases);
    // An insertion sort: stable like std::stable_sort, without its temporary buffer (the list
    // holds a canvas or two).
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && canvases[j]->sortingOrder < canvases[j - 1]->sortingOrder; --j)
            std::swap(canvases[j], canvases[j - 1]);
    // A nested walk may grow lists and relocate the list object that canvases refers to. The loop
    // took its iterators beforehand and the elements stay put, so do not use canvases by name once
    // visits have begun.
    for (Canvas* c : canvases) {
        Frame f;
        f.lmax = c->size();
        walkChildren(c->gameObject(), f, *c, visit);
    }
}
} // namespace uidetail

// The anchored position has no field here because it is stored in the transform.
JW_REGISTRATION {
    registerComponent<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

} // namespace jw
