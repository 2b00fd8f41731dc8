#include "app/App.h"

#include <cstdio>

namespace jw {
int runApp(int, char**) {
    std::puts("jaywalk");
    return 0;
}
} // namespace jw
