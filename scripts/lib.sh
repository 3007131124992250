# Sourced by the other scripts: what they need of the system in a form both Linux and macOS have
# (macOS brings bash 3.2 and BSD tools: no nproc, no date +%N, no sha1sum).

# Homebrew's tools on the PATH on a Mac whose shell has not set them up yet (Apple silicon keeps
# Homebrew in /opt/homebrew, Intel Macs in /usr/local).
if [ "$(uname -s)" = Darwin ] && ! command -v brew >/dev/null 2>&1; then
  for brew_prefix in /opt/homebrew /usr/local; do
    if [ -x "$brew_prefix/bin/brew" ]; then
      eval "$("$brew_prefix/bin/brew" shellenv)"
      break
    fi
  done
  unset brew_prefix
fi

# The number of cores to build and test with: those this process may run on (nproc follows the
# affinity that taskset or a container sets; macOS has no nproc, and getconf counts all there).
core_count() {
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2
}

# Seconds since the epoch, to the millisecond.
now() {
  perl -MTime::HiRes=time -e 'printf "%.3f\n", time'
}

# The SHA-1 digest of standard input, in hex.
sha1_hex() {
  if command -v sha1sum >/dev/null 2>&1; then
    sha1sum | cut -d' ' -f1
  else
    shasum -a 1 | cut -d' ' -f1
  fi
}

# Installs those of the Debian packages named that are not installed yet, through apt-get (with
# sudo unless the user is root).
install_debian_packages() {
  local missing=() p sudo_cmd=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The program's options with each relative path in them taken from `caller`, the folder a script
# was started in (the scripts change to the checkout before they start the program): the values
# of --data, --disk, --rom, --sound-roms and --boot (but for its word "rom") become absolute;
# every other argument stays as it is, in its place. The arguments are read as the program reads
# them: --mute, --help and -h stand alone, any other option takes the next argument as its value.
# Sets the array program_args (expand it as ${program_args[@]+"${program_args[@]}"}: bash 3.2
# takes an empty array for an unset variable).
absolute_program_args() {
  local caller=$1 option value
  shift
  program_args=()
  while [ $# -gt 0 ]; do
    option=$1
    shift
    program_args+=("$option")
    case "$option" in
      --mute | --help | -h) continue ;;
    esac
    [ $# -gt 0 ] || break
    value=$1
    shift
    case "$option" in
      --data | --disk | --rom | --sound-roms | --boot)
        if [ -n "$value" ] && [ "${value#/}" = "$value" ] && ! { [ "$option" = --boot ] && [ "$value" = rom ]; }; then
          while [ "${value#./}" != "$value" ]; do value=${value#./}; done
          case "$value" in
            . | '') value=$caller ;;
            *) value=$caller/$value ;;
          esac
        fi
        ;;
    esac
    program_args+=("$value")
  done
}
