#pragma once
// `sim --view-trace FILE`: what the player could see, frame by frame, for checking the street's
// legibility from outside the game. One JSON object a line, written after each simulated frame:
//   {"t":game seconds,"level":"0-4","over":false,"player":{"pos":[x,y,z]},
//    "camera":{"viewProj":[16 numbers, column-major, for the run's --size]},
//    "cars":[{"id":n,"pos":[x,y,z],"half":[hx,hy,hz],"yaw":degrees,"vel":[vx,vy,vz]}],
//    "markers":[{"side":-1|1,"z":lane z,"seconds":s}]}
// A car's pos is the centre of its solid body and half its half extents in the car's own axes;
// ids are fixed the first time a level's car is written and keep through its laps. Writing it
// reads the scene and changes nothing of the run. "over" turns true the frame the level is decided
// (hit or win) and stays so until the next attempt: from then on the camera frames the ending and
// the markers are gone, by design.

#include <cstdio>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

namespace jw {

class ViewTrace {
public:
    // Throws UsageError naming the file when it cannot be written.
    explicit ViewTrace(const std::string& file);
    ~ViewTrace();
    ViewTrace(const ViewTrace&) = delete;
    ViewTrace& operator=(const ViewTrace&) = delete;

    // One line for the frame just run (nothing while no level is loaded).
    void frame();
    // False when anything failed to reach the file.
    bool close();

private:
    struct Seen {
        int id = 0;
        glm::vec3 pos{0};
        double t = -1;
    };
    std::string file_;
    std::FILE* out_ = nullptr;
    std::string line_;
    const void* level_ = nullptr;
    std::unordered_map<const void*, Seen> cars_;
};

} // namespace jw
