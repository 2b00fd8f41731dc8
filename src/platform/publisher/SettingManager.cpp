/*
 * Shows and hides the settings panel and flips the analytics switch. The switch is held in stored
 * settings, not in the component, so Analytics can query it through the static accessor without a
 * panel.
 */
#include "platform/publisher/SettingManager.h"

#include "platform/core/SceneObject.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"

namespace jw {

// A missing key reads as 1, so analytics start on; a stored value other than 1 counts as off.
bool SettingManager::analyticsEnabled() { return Settings::GetInt(kAnalyticsKey, 1) == 1; }
void SettingManager::setAnalyticsEnabled(bool on) { Settings::SetInt(kAnalyticsKey, on ? 1 : 0); }

void SettingManager::Start() {
    if (SceneObject* p = panal.get()) p->SetActive(false);
    refreshLabel();
}

void SettingManager::Show() {
    // setAnalyticsEnabled() does not touch the label, so a change made outside the panel appears
    // only after this refresh.
    refreshLabel();
    if (SceneObject* p = panal.get()) p->SetActive(true);
}

void SettingManager::Hide() {
    if (SceneObject* p = panal.get()) p->SetActive(false);
}

void SettingManager::ToggleAnalytics() {
    setAnalyticsEnabled(!analyticsEnabled());
    refreshLabel();
}

void SettingManager::refreshLabel() {
    if (Text* t = analyticsLabel.get()) t->text = analyticsEnabled() ? "Analytics: On" : "Analytics: Off";
}

JW_REGISTRATION {
    registerComponent<SettingManager>("SettingManager")
        .field("panal", &SettingManager::panal)
        .field("analyticsLabel", &SettingManager::analyticsLabel)
        .op("Show", &SettingManager::Show)
        .op("Hide", &SettingManager::Hide)
        .op("ToggleAnalytics", &SettingManager::ToggleAnalytics);
}

} // namespace jw
