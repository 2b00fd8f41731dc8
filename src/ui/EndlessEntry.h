#pragma once
// The endless street's button on the levels screen.
// It shows the stored best and starts a run on a seed drawn from the game's random numbers.

#include "platform/core/Component.h"

namespace jw {

class Text;

class EndlessEntry : public Component {
public:
    Ref<Text> bestLabel;

    void Refresh();
    void Play();
    void OnEnable() override { Refresh(); }
};

} // namespace jw
