/*
 * Forwards level starts and results to the publisher package through one reference, which Start
 * must fill before a result can be reported. Without the package, reports are dropped with a log
 * line and the level carries on.
 */
#include "level/Quillop_Manager.h"

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/reflect/Reflect.h"

namespace jw {

void Quillop_Manager::Start() {
    QuillopManager* q = FindObjectOfType<QuillopManager>();
    // The template is copied only when the search finds nothing, which avoids a second entry
    // object. A copy that lacks the QuillopManager component leaves q null and ends in the warning
    // below.
    if (!q && Quillopmanager) {
        if (SceneObject* copy = Instantiate(*Quillopmanager)) q = copy->GetComponent<QuillopManager>();
    }
    quillopManager = Ref<QuillopManager>(q);
    if (!q) {
        Log::warnOnce("quillop-missing", "Quillop_Manager: no publisher package and no template; level reports are lost");
        return;
    }
    q->OnGameStarted(SceneManager::activeSceneIndex());
}

// Shares its log key with OnLevelFailed, so a lost win and a lost failure together produce one
// line.
void Quillop_Manager::OnlevelCompleted() {
    if (QuillopManager* q = quillopManager.get()) q->OnGameFinished(true, 0);
    else Log::warnOnce("quillop-finish", "Quillop_Manager: no publisher package for the level report");
}

void Quillop_Manager::OnLevelFailed() {
    if (QuillopManager* q = quillopManager.get()) q->OnGameFinished(false, 0);
    else Log::warnOnce("quillop-finish", "Quillop_Manager: no publisher package for the level report");
}

JW_REGISTRATION {
    registerComponent<Quillop_Manager>("Quillop_Manager")
        .field("quillopManager", &Quillop_Manager::quillopManager)
        .field("Quillopmanager", &Quillop_Manager::Quillopmanager)
        .op("OnlevelCompleted", &Quillop_Manager::OnlevelCompleted)
        .op("OnLevelFailed", &Quillop_Manager::OnLevelFailed);
}

} // namespace jw
