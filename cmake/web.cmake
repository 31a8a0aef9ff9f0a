# The web build's libraries and parts, included by the top-level
# CMakeLists.txt when Emscripten builds (cmake/emscripten.cmake): libxmp and
# zlib and Google Benchmark as tools/web.sh built them from Debian's source, the resources, the
# program on the web backend, and the tests and benchmarks that run under
# node.
find_package(Threads REQUIRED)

# The plain versions of the hot loops, which are all that WebAssembly has,
# are vectorised by the compiler for WebAssembly's SIMD: the zoomer's frame
# and the title's colours take about a third less time with it.
add_compile_options(-msimd128)

set(MORVANE_WEB_LIBXMP "" CACHE PATH "libxmp built for WebAssembly with threads (tools/web.sh)")
set(MORVANE_WEB_ZLIB "" CACHE PATH "zlib built for WebAssembly with threads (tools/web.sh)")
set(MORVANE_WEB_BENCHMARK "" CACHE PATH "Google Benchmark built for WebAssembly with threads (tools/web.sh)")
foreach(library IN ITEMS libxmp/xmp zlib/z benchmark/benchmark)
  string(REGEX MATCH "^[^/]+" name ${library})
  string(REGEX MATCH "[^/]+$" file ${library})
  string(TOUPPER ${name} prefix)
  if(NOT EXISTS "${MORVANE_WEB_${prefix}}/lib/lib${file}.a")
    message(FATAL_ERROR "MORVANE_WEB_${prefix} names no ${name} built for WebAssembly; tools/web.sh builds it")
  endif()
endforeach()
# The names that the native build's packages give them. xmp.h includes
# <emscripten.h> inside extern "C" unless it is told that symbols have a
# visibility.
add_library(PkgConfig::XMP STATIC IMPORTED)
set_target_properties(PkgConfig::XMP PROPERTIES
  IMPORTED_LOCATION ${MORVANE_WEB_LIBXMP}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${MORVANE_WEB_LIBXMP}/include
  INTERFACE_COMPILE_DEFINITIONS XMP_SYM_VISIBILITY)
add_library(benchmark::benchmark STATIC IMPORTED)
set_target_properties(benchmark::benchmark PROPERTIES
  IMPORTED_LOCATION ${MORVANE_WEB_BENCHMARK}/lib/libbenchmark.a
  INTERFACE_INCLUDE_DIRECTORIES ${MORVANE_WEB_BENCHMARK}/include)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION ${MORVANE_WEB_ZLIB}/lib/libz.a
  INTERFACE_INCLUDE_DIRECTORIES ${MORVANE_WEB_ZLIB}/include)

include(cmake/resources.cmake)
morvane_embed_resources(${CMAKE_SOURCE_DIR}/resources/morvane.rc ${CMAKE_BINARY_DIR}/generated)

add_subdirectory(src)

option(MORVANE_TESTS "Build the tests and benchmarks that run under node" ON)
if(MORVANE_TESTS)
  enable_testing()
  add_subdirectory(tests)
  add_subdirectory(bench)
endif()
