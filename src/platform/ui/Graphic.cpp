/*
 * Holds the fill clamp of images, splits a label's single alignment value into its horizontal and
 * vertical parts, and registers both components with their enums. The split is arithmetic on the
 * enum's order, so the declaration order in the header matters here.
 */
#include "platform/ui/Graphic.h"

#include "platform/reflect/Reflect.h"

#include <cmath>

namespace jw {

void Image::setFillAmount(float v) {
    // NaN would pass through both comparisons below and be stored, so it is turned into an empty
    // fill first.
    if (std::isnan(v)) v = 0;
    fillAmount_ = v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Alignment is declared row by row, three to a row, so the remainder is the column: MiddleRight is
// 5, and 5 % 3 = 2 gives Right. Inserting or reordering enumerators breaks this and vAlign().
HAlign Text::hAlign() const {
    switch (int(alignment) % 3) {
    case 0: return HAlign::Left;
    case 2: return HAlign::Right;
    default: return HAlign::Center;
    }
}

// The quotient is the row, counted from the top: MiddleRight is 5, and 5 / 3 = 1 falls to the
// default, Middle.
VAlign Text::vAlign() const {
    switch (int(alignment) / 3) {
    case 0: return VAlign::Top;
    case 2: return VAlign::Bottom;
    default: return VAlign::Middle;
    }
}

// The casts are needed because color and raycastTarget are declared in Graphic, so &Image::color
// has the type of a Graphic member pointer. fillAmount is registered as a property through its
// setter, so values set that way are clamped too.
JW_REGISTRATION {
    registerEnum<Image::Type>("Image.Type", {{"Simple", Image::Type::Simple},
                                              {"Sliced", Image::Type::Sliced},
                                              {"Filled", Image::Type::Filled}});
    registerEnum<Image::FillMethod>("Image.FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                                          {"Vertical", Image::FillMethod::Vertical},
                                                          {"Radial360", Image::FillMethod::Radial360}});
    registerEnum<Image::Origin>("Image.Origin", {{"Left", Image::Origin::Left},
                                                  {"Right", Image::Origin::Right},
                                                  {"Bottom", Image::Origin::Bottom},
                                                  {"Top", Image::Origin::Top}});
    registerEnum<Text::Alignment>("Text.Alignment",
                                  {{"UpperLeft", Text::Alignment::UpperLeft},
                                   {"UpperCenter", Text::Alignment::UpperCenter},
                                   {"UpperRight", Text::Alignment::UpperRight},
                                   {"MiddleLeft", Text::Alignment::MiddleLeft},
                                   {"MiddleCenter", Text::Alignment::MiddleCenter},
                                   {"MiddleRight", Text::Alignment::MiddleRight},
                                   {"LowerLeft", Text::Alignment::LowerLeft},
                                   {"LowerCenter", Text::Alignment::LowerCenter},
                                   {"LowerRight", Text::Alignment::LowerRight}});
    registerComponent<Image>("Image")
        .field("color", static_cast<glm::vec4 Image::*>(&Image::color))
        .field("raycastTarget", static_cast<bool Image::*>(&Image::raycastTarget))
        .field("sprite", &Image::sprite)
        .field("imageType", &Image::imageType)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("preserveAspect", &Image::preserveAspect)
        .property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
    registerComponent<Text>("Text")
        .field("color", static_cast<glm::vec4 Text::*>(&Text::color))
        .field("raycastTarget", static_cast<bool Text::*>(&Text::raycastTarget))
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("shadowColor", &Text::shadowColor);
}

} // namespace jw
