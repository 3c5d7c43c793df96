# Sourced by ./check and ./play: installs the Debian packages the build
# needs, only those that are missing.
narv_packages_build=(
  cmake g++ ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpixman-1-dev libfreetype-dev libfontconfig-dev
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  libvorbis-dev libopusfile-dev libmpg123-dev libtheora-dev libogg-dev
  libfluidsynth-dev libcurl4-openssl-dev
)
# Fonts the tests draw with.
narv_packages_fonts=(fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core)

narv_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null; then sudo="sudo"; else
      echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
      return 1
    fi
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# narv_configure BUILD_DIR [cmake options...]
narv_configure() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$narv_root" -B "$dir" -G Ninja "$@" || return 1
  fi
}

# NARV_JOBS caps the parallel build and test jobs (a busy machine, a small one).
narv_jobs() { echo "${NARV_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
