# Builds the program as a web page with Debian's Emscripten (the emscripten
# package: its own clang, lld and binaryen, and its system libraries
# prebuilt). tools/web.sh passes this file, the libxmp it built
# (MORVANE_WEB_LIBXMP) and, for the tests, zlib (MORVANE_WEB_ZLIB).
#
# Everything is compiled for WebAssembly with threads: the program runs on a
# worker with its blocking loops as they are, its threads are web workers,
# and its memory is one SharedArrayBuffer that the page, the sound's worklet
# and the workers share.

# The tests and benchmarks run under node. Emscripten 3.1.6 fetches its
# WebAssembly with fetch() wherever there is one, and node's cannot read a
# file path: node's own fetch is switched off for them.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Every link runs Emscripten's node scripts, which find their modules (acorn)
# among Debian's node packages: so also where the build is started by
# another command than tools/web.sh.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pthread")
