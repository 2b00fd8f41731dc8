#pragma once
// A/B sample membership. The player's bucket (0..99) is drawn once with the engine's random
// generator and kept in stored settings under the package's own key, so the answer stays the
// same for the whole run and across runs. The command line may force it (PublisherConfig).

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/publisher/PublisherPolicy.h"

#include <string>

namespace jw {

class ABTestingManager : public Component {
public:
    AssetRef<PublisherPolicy> policy;

    // True when this player belongs to sample `a`. Only "MapAndBonus" exists; anything else
    // answers false.
    bool IsPlayerSample(std::string a);
    int bucket(); // draws and stores it on first use

    static constexpr const char* kBucketKey = "Quillop.ABBucket";
};

} // namespace jw
