#pragma once
// Things the interface draws: images and text labels. Both carry a colour and may catch the
// pointer (raycastTarget).

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Sprite.h"

#include <glm/glm.hpp>

#include <string>

namespace jw {

class Graphic : public Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    bool raycastTarget = true;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: Left/Right; Vertical: Bottom/Top; Radial360: the edge the sweep starts from.
    enum class Origin { Left, Right, Bottom, Top };

    AssetRef<Sprite> sprite;
    Type imageType = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    Origin fillOrigin = Origin::Left;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Kept within 0 to 1.
    void setFillAmount(float v);
    void setSprite(const AssetRef<Sprite>& s) { sprite = s; }
    void setSprite(SpritePtr s) {
        std::string n = s ? s->name : std::string();
        sprite = AssetRef<Sprite>(std::move(s), std::move(n));
    }

private:
    friend struct ImageAccess;
    float fillAmount_ = 1;
};

class Text : public Graphic {
public:
    enum class Alignment {
        UpperLeft, UpperCenter, UpperRight,
        MiddleLeft, MiddleCenter, MiddleRight,
        LowerLeft, LowerCenter, LowerRight
    };
    Text() { raycastTarget = false; } // labels let the finger through to the control below

    std::string text;
    float fontSize = 48; // canvas units per em
    Alignment alignment = Alignment::MiddleCenter;
    bool wrap = false;
    glm::vec4 shadowColor{0, 0, 0, 0};

    HAlign hAlign() const;
    VAlign vAlign() const;
};

} // namespace jw
