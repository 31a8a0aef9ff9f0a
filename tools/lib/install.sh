# Installing what the tools need on Debian: root's rights, the packages that
# are missing, and Debian's source packages.
# shellcheck shell=bash

# Runs a command as root: directly where the script runs as root, through
# sudo elsewhere.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get as root; an install waits up to ten minutes for another one on the
# machine to let go of dpkg's lock rather than failing at once. Through env: sudo does not hand
# the caller's environment on.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# The package lists as fresh as this script made them: one update per run
# of a tool, however many installs it makes.
packages_updated=false
update_packages() {
  $packages_updated && return 0
  apt_get update -qq
  packages_updated=true
}

# Installs the Debian packages named as arguments that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  update_packages
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's source packages, where the machine has only the binary ones: the
# Windows and web builds build libraries from Debian's source
# (tools/lib/debian_source.sh).
ensure_source_list() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "adding Debian's source packages to the package sources"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | as_root tee /etc/apt/sources.list.d/debian-sources.sources >/dev/null
  packages_updated=false
  update_packages
}
