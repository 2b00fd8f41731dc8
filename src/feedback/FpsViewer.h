#pragma once
// A small frames-per-second readout in the top-left corner, drawn through the overlay and sized
// to the screen's long side. Samples are counted in scaled game time.

#include "platform/core/Component.h"
#include "platform/render/Overlay.h"

#include <string>

namespace jw {

class FpsViewer : public Component {
public:
    int screenLongSide = 0;
    PixelRect boxRect;
    OverlayStyle style;
    int frameCount = 0;
    float elapsedTime = 0;
    double frameRate = 0;

    void Awake() override;
    void Update() override;
    void OnGUI() override;

    // " " + the rate in its shortest text form + "fps" (" 60fps", " 59.5fps").
    static std::string Text(double rate);

private:
    void Resize();
};

} // namespace jw
