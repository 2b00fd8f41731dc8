#pragma once
// What an interface panel asks of the rest of the game while it is shown.
//
// TimeHold: the street stands still behind the panel. The first panel to open remembers the
// time scale and the physics step, holds the time scale at 0 while any panel is open, and the
// last to close puts both back. As with the publisher's videos, what is put back is what the game
// last asked for: a time scale the game sets while the panel is open (the end of the fail slow
// motion runs on real time) replaces the remembered one.
//
// PanelKeys: the keyboard and gamepad reach the panel. The topmost shown panel takes Enter (or
// the pad's A) for its main button and Escape (or B) for its way back; a panel with quitKey lets
// Q end the game from it.

#include "platform/core/Component.h"

namespace jw {

class Button;

class TimeHold : public Component {
public:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;


private:
    void release();
    bool held_ = false;
};

class PanelKeys : public Component {
public:
    Ref<Button> main;
    Ref<Button> back; // empty: Escape is not this panel's (the pause panel takes it)
    bool quitKey = false;

    // The shown panel drawn on top of the others, or null. Free while no panel is shown (every
    // frame of play asks).
    static PanelKeys* topmost();

    void OnEnable() override { ++shown_; }
    void OnDisable() override { --shown_; }

private:
    static inline int shown_ = 0;
};

} // namespace jw
