#pragma once
// Internal: walks every active canvas in drawing order (sortingOrder, then creation order; each
// tree depth first, parents before children) with each object's placement. Shared by drawing
// and pointer routing so that what is hit is exactly what is drawn on top.

#include "platform/ui/RectTransform.h"

#include <functional>

namespace jw::uidetail {

// Called for every active object under a canvas (the canvas object itself excluded).
void walk(const std::function<void(SceneObject& obj, const UiPlacement& p)>& visit);

} // namespace jw::uidetail
