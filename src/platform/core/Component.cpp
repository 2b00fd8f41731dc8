/*
 * Passes a component's requests on to the engine and the task scheduler, with the component itself
 * as their owner.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/tasks/TaskScheduler.h"

namespace jw {

Component::~Component() { Engine::get().unregisterComponent(this); }

Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const {
    // An object that belongs to no scene counts as inactive, whatever its flags say.
    return enabled_ && owner_ && owner_->activeInHierarchy() && owner_->scene();
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    // The flag changes before the engine is told, because enableComponent tests it and the
    // callbacks should see the new state.
    enabled_ = e;
    Engine::livenessChanged();
    if (e) Engine::get().enableComponent(*this);
    else Engine::get().disableComponent(*this);
}

void Component::setEnabledQuietly(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    Engine::livenessChanged();
}

void Component::StartCoroutine(Task task) {
    if (!owner_ || !owner_->activeInHierarchy()) return; // an inactive object runs no tasks
    TaskScheduler::get().start(*this, std::move(task));
}

void Component::StopAllCoroutines() { TaskScheduler::get().stopAll(*this); }

void Component::Invoke(std::string_view name, float delaySeconds) {
    TaskScheduler::get().invokeLater(*this, std::string(name), delaySeconds);
}

} // namespace jw
