// The human-like bot reads the interface's edge markers through its marker source; this hands
// it what CarEdgeMarkers shows (side, lane and height on the edge), and nothing more.

#include "app/HumanBot.h"
#include "ui/CarEdgeMarkers.h"

namespace jw {
namespace {

const bool g_fed = [] {
    setEdgeMarkerSource([](std::vector<EdgeMarkerView>& out) {
        for (const CarEdgeMarkers::Marker& m : CarEdgeMarkers::shown()) {
            EdgeMarkerView v;
            v.side = m.side;
            v.laneZ = m.laneZ;
            v.screenY = m.screen.y;
            out.push_back(v);
        }
    });
    return true;
}();

} // namespace
} // namespace jw
