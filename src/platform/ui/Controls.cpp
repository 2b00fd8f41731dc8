/*
 * Keeps a slider's value inside its range and mirrors it to the fill image. Reads, writes and
 * Start() share one clamp, because the registered value field points straight at value_ and so
 * goes around setValue().
 */
#include "platform/ui/Controls.h"

#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"

#include <cmath>

namespace jw {

// A friend of Slider, so the registration below can name the private member.
struct SliderAccess {
    static float Slider::*value() { return &Slider::value_; }
};

namespace {
float clampRange(float v, float a, float b) {
    // Sorting the ends lets a slider run backwards, with minValue above maxValue.
    const float lo = std::min(a, b), hi = std::max(a, b);
    // NaN fails both comparisons below and would otherwise be returned unchanged.
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

float Slider::value() const { return clampRange(value_, minValue, maxValue); }

void Slider::setValue(float v) {
    const float c = clampRange(v, minValue, maxValue);
    const bool changed = c != value_;
    value_ = c;
    refreshFill();
    // Invoked last, so listeners already see the new value and fill.
    if (changed) onValueChanged.Invoke();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Also holds for a reversed range: from 10 to 0, a value of 7 gives -3 / -10 = 0.3.
    return (clampRange(value_, minValue, maxValue) - minValue) / (maxValue - minValue);
}

void Slider::refreshFill() {
    if (Image* img = fillImage.get()) img->setFillAmount(normalizedValue());
}

void Slider::Start() {
    // A file may list the value before its range; clamp once everything is read.
    value_ = clampRange(value_, minValue, maxValue);
    refreshFill();
}

JW_REGISTRATION {
    registerComponent<Button>("Button")
        .field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .op("Press", &Button::Press);
    registerComponent<EventTrigger>("EventTrigger")
        .field("onPointerDown", &EventTrigger::onPointerDown)
        .field("onPointerUp", &EventTrigger::onPointerUp);
    registerComponent<Slider>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", SliderAccess::value())
        .field("fillImage", &Slider::fillImage)
        .field("interactable", &Slider::interactable)
        .field("onValueChanged", &Slider::onValueChanged);
}

} // namespace jw
