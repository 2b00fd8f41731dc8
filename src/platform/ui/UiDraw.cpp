/*
 * Turns the placed objects from uidetail::walk into a flat list of items in window pixels, then
 * into RenderFrame commands. collectUiDraw reads the components, converts their rects and works
 * out the pressed look, aspect fit and fill; appendUiDraw copies the results across. List order is
 * paint order, so both keep the order of the walk.
 */
#include "platform/ui/UiDraw.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiWalk.h"

#include <cmath>

namespace jw {

namespace {

// Fill settings count only for a Filled image; a Simple or Sliced one gives None whatever its
// fillMethod says.
FillMethod fillOf(const Image& img) {
    if (img.imageType != Image::Type::Filled) return FillMethod::None;
    switch (img.fillMethod) {
    case Image::FillMethod::Horizontal: return FillMethod::Horizontal;
    case Image::FillMethod::Vertical: return FillMethod::Vertical;
    case Image::FillMethod::Radial360: return FillMethod::Radial360;
    }
    return FillMethod::None;
}

FillOrigin originOf(Image::Origin o) {
    switch (o) {
    case Image::Origin::Left: return FillOrigin::Left;
    case Image::Origin::Right: return FillOrigin::Right;
    case Image::Origin::Bottom: return FillOrigin::Bottom;
    case Image::Origin::Top: return FillOrigin::Top;
    }
    return FillOrigin::Left;
}

PixelRect toScreen(const Canvas& c, const UiRect& r) {
    // Canvas y runs up and window y runs down, so the canvas top left (min.x, max.y) becomes the
    // origin and the bottom right then gives a positive width and height.
    const glm::vec2 a = canvasToScreen(c, glm::vec2(r.min.x, r.max.y));
    const glm::vec2 b = canvasToScreen(c, glm::vec2(r.max.x, r.min.y));
    return PixelRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

} // namespace

void collectUiDraw(std::vector<UiDrawItem>& out) {
    // Items are overwritten in place rather than cleared, so that their label strings keep
    // their storage and a steady interface allocates nothing.
    size_t used = 0;
    // The returned reference holds only until the following call, which may grow the vector and
    // move its items.
    auto next = [&]() -> UiDrawItem& {
        if (used == out.size()) out.emplace_back();
        UiDrawItem& d = out[used++];
        // The string is moved out before the reset and put back empty, since assigning a fresh
        // item would replace its buffer. The reset itself is needed because a slot may have held
        // the other kind of item last frame.
        std::string keep = std::move(d.text);
        d = UiDrawItem{};
        keep.clear();
        d.text = std::move(keep);
        return d;
    };
    uidetail::walk([&](SceneObject& o, const UiPlacement& p) {
        for (const auto& comp : o.components()) {
            if (!comp->enabled()) continue;
            if (auto* img = dynamic_cast<Image*>(comp.get())) {
                UiDrawItem& d = next();
                d.kind = UiDrawItem::Kind::Image;
                d.object = &o;
                d.rect = toScreen(*p.canvas, p.rect);
                d.color = img->color;
                // A control under a finger (or held by its key) shows the press: darker and a
                // little smaller, as if pushed into the screen.
                if (UiInput::isPressed(o)) {
                    d.color = glm::vec4(glm::vec3(d.color) * 0.78f, d.color.a);
                    const float inset = 0.03f;
                    // The inset is taken from both sides, so the centre stays put: a 100 by 50
                    // rect at (0, 0) becomes 94 by 47 at (3, 1.5).
                    d.rect = {d.rect.x + d.rect.w * inset, d.rect.y + d.rect.h * inset,
                              d.rect.w * (1 - 2 * inset), d.rect.h * (1 - 2 * inset)};
                }
                // Placement angles run counter-clockwise with y up, item angles clockwise with y
                // down. The angle is negated and the pivot flipped to match: a bottom pivot of
                // (0.5, 0) becomes (0.5, 1).
                d.rotation = -p.rotation;
                d.pivot = {p.pivot.x, 1 - p.pivot.y};
                d.sprite = img->sprite.shared();
                // The size checks keep the divisions below from dividing by zero. The fit works on
                // the rect after the press inset, so a pressed image keeps its proportions too.
                if (img->preserveAspect && d.sprite && d.sprite->width > 0 && d.sprite->height > 0 && d.rect.h > 0) {
                    const float aspect = float(d.sprite->width) / float(d.sprite->height);
                    // A box too wide for the sprite is narrowed and centred: 200 by 100 with a
                    // square sprite gives w = 100 and moves x by 50. Otherwise the height is cut
                    // the same way.
                    if (d.rect.w / d.rect.h > aspect) {
                        const float w = d.rect.h * aspect;
                        d.rect.x += (d.rect.w - w) * 0.5f;
                        d.rect.w = w;
                    } else {
                        const float h = d.rect.w / aspect;
                        d.rect.y += (d.rect.h - h) * 0.5f;
                        d.rect.h = h;
                    }
                }
                // A filled bar keeps its rounded ends: bordered sprites stay 9-sliced when filled.
                d.sliced = img->imageType != Image::Type::Simple && d.sprite && d.sprite->sliced();
                d.borderScale = p.canvas->scaleFactor();
                d.fill = fillOf(*img);
                d.fillOrigin = originOf(img->fillOrigin);
                d.fillClockwise = img->fillClockwise;
                d.fillAmount = img->fillAmount();
            } else if (auto* txt = dynamic_cast<Text*>(comp.get())) {
                // An empty label takes no slot in the list.
                if (txt->text.empty()) continue;
                UiDrawItem& d = next();
                d.kind = UiDrawItem::Kind::Text;
                d.object = &o;
                d.rect = toScreen(*p.canvas, p.rect);
                d.color = txt->color;
                d.rotation = -p.rotation;
                d.pivot = {p.pivot.x, 1 - p.pivot.y};
                d.text.assign(txt->text);
                // Only the vertical scale sizes the letters: 48 units at a canvas factor of 0.5
                // and a y scale of 2 give 48 pixels. The absolute value keeps the size positive
                // when the label is mirrored.
                d.fontSize = txt->fontSize * p.canvas->scaleFactor() * std::abs(p.scale.y);
                d.hAlign = txt->hAlign();
                d.vAlign = txt->vAlign();
                d.wrap = txt->wrap;
                d.shadowColor = txt->shadowColor;
            }
        }
    });
    // Drops what is left of a longer earlier list, which would otherwise be drawn again.
    out.resize(used);
}

void appendUiDraw(RenderFrame& frame) {
    static std::vector<UiDrawItem> items; // kept so steady frames do not allocate
    collectUiDraw(items);
    for (const UiDrawItem& d : items) {
        if (d.kind == UiDrawItem::Kind::Image) {
            UiCommand& c = frame.addImage(d.rect, d.color, d.sprite);
            c.rotation = d.rotation;
            c.pivot = d.pivot;
            c.sliced = d.sliced;
            c.borderScale = d.borderScale;
            c.fill = d.fill;
            c.fillAmount = d.fillAmount;
            c.fillOrigin = d.fillOrigin;
            c.fillClockwise = d.fillClockwise;
        } else {
            UiCommand& c = frame.addText(d.rect, d.text, d.fontSize, d.color, d.hAlign, d.vAlign);
            c.rotation = d.rotation;
            c.pivot = d.pivot;
            c.wrap = d.wrap;
            c.shadowColor = d.shadowColor;
        }
    }
}

} // namespace jw
