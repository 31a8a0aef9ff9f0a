# The compiler cache for every build that the tools start.
# shellcheck shell=bash

# The compiler cache, where ccache is installed, kept where ccache keeps it
# (~/.cache/ccache unless CCACHE_DIR says otherwise): a second run compiles
# only what changed, and the generators' own builds, which the tests start,
# compile once for all variants. Sets `launcher` to cmake's options for it,
# and exports the same for the builds that cmake starts without them.
use_ccache() {
  launcher=()
  command -v ccache >/dev/null || return 0
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  # The test programs' precompiled headers are cached too. Each added once,
  # as the scripts that test.sh starts call this again.
  local sloppiness
  for sloppiness in pch_defines time_macros include_file_mtime include_file_ctime; do
    [[ ,${CCACHE_SLOPPINESS:-}, == *,$sloppiness,* ]] ||
      CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}$sloppiness
  done
  export CCACHE_SLOPPINESS
  # The compiler's own list of includes instead of a second run of the
  # preprocessor: a compile that is not in the cache yet costs no more than
  # without ccache.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
}
