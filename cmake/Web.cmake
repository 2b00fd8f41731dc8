# The browser build (emcmake cmake; ./dev web): the libraries come from build-web/deps/, built
# there from Debian's source packages by tools/web/build-deps.sh, and take the names the
# desktop's find_package and pkg-config give them, so the modules are declared the same way.
set(JW_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "Where tools/web/build-deps.sh put the libraries")
set(d ${JW_WEB_DEPS})
foreach(lib SDL2 BulletDynamics BulletCollision LinearMath imgui)
  if(NOT EXISTS ${d}/lib/lib${lib}.a)
    message(FATAL_ERROR "${d}/lib/lib${lib}.a is missing: tools/web/build-deps.sh builds it (./dev web does)")
  endif()
endforeach()

# The header-only libraries are the system's, seen through a folder of their own: the whole of
# /usr/include would bring the host's C library in with them.
set(host ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${host})
foreach(h nlohmann glm stb)
  if(NOT EXISTS ${host}/${h})
    file(CREATE_LINK /usr/include/${h} ${host}/${h} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${host})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE ${host})
add_library(Threads::Threads INTERFACE IMPORTED) # no threads: their work runs on the main thread
add_library(X11::X11 INTERFACE IMPORTED)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED) # WebGL's functions come with the GLES headers
add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 INTERFACE ${d}/include ${d}/include/SDL2)
target_link_libraries(SDL2::SDL2 INTERFACE ${d}/lib/libSDL2.a)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET INTERFACE ${d}/include/bullet)
target_link_libraries(PkgConfig::BULLET INTERFACE ${d}/lib/libBulletDynamics.a
                      ${d}/lib/libBulletCollision.a ${d}/lib/libLinearMath.a)
add_library(PkgConfig::IMGUI INTERFACE IMPORTED)
target_include_directories(PkgConfig::IMGUI INTERFACE ${d}/include/imgui)
target_link_libraries(PkgConfig::IMGUI INTERFACE ${d}/lib/libimgui.a)
# stb's implementations, which Debian ships only as a host library.
add_library(jw_stb STATIC ${CMAKE_SOURCE_DIR}/web/stb.cpp)
target_include_directories(jw_stb SYSTEM PUBLIC /usr/include/stb)
add_library(PkgConfig::STB ALIAS jw_stb)

# Exceptions as WebAssembly's own (smaller and faster than emulated ones), everywhere.
add_compile_options(-fwasm-exceptions)
# This clang has only <experimental/coroutine> (platform/tasks/Task.h maps it) and warns at
# every co_await that it will go; the desktop compilers take the standard header.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# The page: index.html next to jaywalk.js, .wasm and .data (the assets, preloaded into /assets).
file(WRITE ${CMAKE_BINARY_DIR}/library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

function(jw_web_page target)
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sENVIRONMENT=web
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','addRunDependency','removeRunDependency','ccall','HEAPF32']"
    # SDL's audio refers to these without asking for them in 3.1.6 (read from a file: the
    # shell would take their dollars).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-funcs.json
    # (SHELL: keeps CMake from merging the two --preload-file flags into one)
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
endfunction()
