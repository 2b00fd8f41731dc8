// Sanitizer builds: SDL's video start-up leaves a D-Bus read buffer behind, and the GL
// libraries keep their dispatch tables and compiled shaders, all on purpose: they live as long
// as the process. None is ours to free, so the leak checker is told to look past them, and
// only them. This file is part of the game and of the library the tests link, so both use the
// same list.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:libGLdispatch.so\nleak:libGLX.so\nleak:libEGL_mesa.so\n"
           "leak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}
