# The command line of every tool: at most one option, which chooses what the
# tool does.
# shellcheck shell=bash

# take_option VARIABLE DEFAULT OPTION=VALUE... -- ARG...: sets VARIABLE to
# DEFAULT, or to the VALUE of the one OPTION given among ARG. --help (or -h)
# prints the usage, made from the OPTIONs, and ends the script; any other
# argument, or more than one, is refused with the usage on standard error and
# status 2.
take_option() {
  local variable=$1 value=$2 names="" usage given
  shift 2
  local -A choices=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    choices[${1%%=*}]=${1#*=}
    names+=" | ${1%%=*}"
    shift
  done
  [ "${1:-}" = -- ] && shift
  usage="usage: bash tools/$(basename "$0")${names:+ [${names:3}]}"
  if [ $# -gt 1 ]; then
    echo "$usage" >&2
    exit 2
  fi
  given=${1:-}
  case "$given" in
    "") ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *)
      [ -n "${choices[$given]+set}" ] || { echo "$usage" >&2; exit 2; }
      value=${choices[$given]}
      ;;
  esac
  printf -v "$variable" %s "$value"
}
