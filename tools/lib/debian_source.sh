# Libraries built from Debian's own source packages for another system (the
# Windows and web builds), each built once per machine and kept for every
# clone and build folder.
# shellcheck shell=bash

# library_from_debian_source SOURCE BINARY LIBRARY TOOLCHAIN RECIPE: prints
# the prefix where the library of Debian's source package SOURCE is kept,
# building it first where lib/LIBRARY is not there yet. BINARY is one of the
# source's binary packages, whose version names the source's; TOOLCHAIN is
# the Debian package of the compiler that RECIPE uses. RECIPE is a function,
# run in the unpacked source with $prefix (where the library is kept, for
# the paths it writes into its files) and $staging set, that installs the
# library into $staging$prefix.
#
# The library is kept under ~/.cache/morvane/ (or $XDG_CACHE_HOME/morvane),
# in a folder named for what changes it: the source's version, the
# toolchain's version and the recipe's text. A build that fails halfway
# leaves nothing there that a later run would take for a whole library.
# Needs tools/lib/install.sh.
library_from_debian_source() {
  local source_package=$1 binary=$2 library=$3 toolchain=$4 recipe=$5
  local cache=${XDG_CACHE_HOME:-$HOME/.cache}/morvane version toolchain_version recipe_digest prefix
  version=$(apt-cache policy "$binary" | sed -n 's/^ *Candidate: //p')
  toolchain_version=$(dpkg-query -W -f='${Version}' "$toolchain")
  recipe_digest=$(declare -f "$recipe" | sha256sum | cut -c1-12)
  prefix=$cache/$source_package-${version//[^0-9A-Za-z.+]/_}-$toolchain-${toolchain_version//[^0-9A-Za-z.+]/_}-$recipe_digest
  if [ -f "$prefix/lib/$library" ]; then
    echo "$prefix"
    return 0
  fi
  (
    set -euo pipefail
    exec 3>&1 1>&2
    ensure_source_list
    local work dir
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    echo "== $source_package for $toolchain, from Debian's source package (once, into $prefix)"
    (cd "$work" && apt-get source -qq "$source_package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" | head -n 1)
    [ -n "$dir" ] || { echo "apt-get source $source_package brought no source"; exit 1; }
    (cd "$dir" && prefix=$prefix staging=$work/installed "$recipe") >"$work/build.log" 2>&1 ||
      { tail -n 30 "$work/build.log"; echo "$source_package did not build for $toolchain"; exit 1; }
    [ -f "$work/installed$prefix/lib/$library" ] ||
      { echo "$source_package's build installed no lib/$library"; exit 1; }
    # Moved into place in one step: of two runs that built it at once, the
    # first one's stays.
    mkdir -p "$cache"
    mv -T "$work/installed$prefix" "$prefix" 2>/dev/null || [ -f "$prefix/lib/$library" ]
    echo "$prefix" >&3
  )
}
