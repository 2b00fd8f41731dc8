#!/usr/bin/env bash
# Builds the libraries the browser build links (Bullet, SDL2, Dear ImGui) from Debian's own source
# packages with emscripten, once, into build-web/deps/. The system's apt setup is left as it is: a
# source list of our own, with its own state folder, names the same archive for deb-src only.
#   tools/web/build-deps.sh DEPS_DIR
set -euo pipefail
deps=$(realpath -m "$1")
src=$deps/src prefix=$deps/prefix apt=$deps/apt
mkdir -p "$src" "$prefix/lib" "$prefix/include" "$apt/lists/partial"
[ -f "$deps/done" ] && exit 0

# The deb-src list mirrors the system's own deb sources (the same archive and suites).
{
  echo "Types: deb-src"
  echo "URIs: http://deb.debian.org/debian"
  echo "Suites: bookworm"
  echo "Components: main"
  echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
} >"$apt/jaywalk-src.sources"
aptopts=(-o Dir::Etc::SourceList="$apt/jaywalk-src.sources" -o Dir::Etc::SourceParts=-
         -o Dir::State::Lists="$apt/lists" -o APT::Sandbox::User=root)
if ! ls "$apt/lists/"*Sources* >/dev/null 2>&1; then apt-get "${aptopts[@]}" update -qq; fi

fetch() { # fetch PACKAGE: unpacks the source package into src/PACKAGE
  [ -d "$src/$1" ] && return 0
  local tmp=$src/.get-$1
  rm -rf "$tmp" && mkdir -p "$tmp"
  (cd "$tmp" && apt-get "${aptopts[@]}" source -qq --download-only "$1" >/dev/null &&
   dpkg-source --no-check -x ./*.dsc out >/dev/null)
  mv "$tmp/out" "$src/$1" && rm -rf "$tmp"
}

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
fetch bullet
if [ ! -f "$prefix/lib/libLinearMath.a" ]; then
  emcmake cmake -S "$src/bullet" -B "$src/bullet/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET3=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DINSTALL_LIBS=ON -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$src/bullet/build-web" -j "$jobs" --target BulletDynamics BulletCollision LinearMath
  cp "$src/bullet/build-web/src/BulletDynamics/libBulletDynamics.a" \
     "$src/bullet/build-web/src/BulletCollision/libBulletCollision.a" \
     "$src/bullet/build-web/src/LinearMath/libLinearMath.a" "$prefix/lib/"
  mkdir -p "$prefix/include/bullet"
  (cd "$src/bullet/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
fi

fetch libsdl2
if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  emcmake cmake -S "$src/libsdl2" -B "$src/libsdl2/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$src/libsdl2/build-web" -j "$jobs"
  cmake --install "$src/libsdl2/build-web" >/dev/null
fi

fetch imgui
if [ ! -f "$prefix/lib/libimgui.a" ]; then
  b=$src/imgui/build-web && mkdir -p "$b"
  # The game includes <imgui.h> and <backends/imgui_impl_*.h>, as from Debian's libimgui-dev.
  inc=$prefix/include/imgui
  mkdir -p "$inc/backends"
  cp "$src/imgui/"*.h "$inc/"
  cp "$src/imgui/backends/"imgui_impl_sdl*.h "$src/imgui/backends/"imgui_impl_opengl3*.h "$inc/backends/"
  objs=()
  for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo backends/imgui_impl_sdl \
           backends/imgui_impl_opengl3; do
    o=$b/$(basename "$f").o
    # The OpenGL backend's ES 3 mode: WebGL 2 with "#version 300 es" shaders.
    em++ -O2 -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$src/imgui" -I"$prefix/include/SDL2" \
      -c "$src/imgui/$f.cpp" -o "$o"
    objs+=("$o")
  done
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
fi
touch "$deps/done"
