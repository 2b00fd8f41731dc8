#pragma once
// The package's own settings panel: an analytics switch and a close control. The switch lives in
// stored settings under the package's key; while it is off nothing is recorded.

#include "platform/core/Component.h"

namespace jw {

class Text;

class SettingManager : public Component {
public:
    Ref<SceneObject> panal;        // the panel, hidden until Show()
    Ref<Text> analyticsLabel;      // "Analytics: On" / "Analytics: Off"

    void Show();
    void Hide();
    void ToggleAnalytics();        // bound to the panel's switch
    static bool analyticsEnabled();
    static void setAnalyticsEnabled(bool on);

    void Start() override;

    static constexpr const char* kAnalyticsKey = "Quillop.Analytics";

private:
    void refreshLabel();
};

} // namespace jw
