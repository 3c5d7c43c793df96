# Sourced by ./check and ./play: installs the Debian packages the build
# needs, only those that are missing.
narv_packages_build=(
  cmake g++ ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-image-dev libpixman-1-dev libfreetype-dev libfontconfig-dev
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  libvorbis-dev libopusfile-dev libmpg123-dev libtheora-dev libogg-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libfluidsynth-dev libcurl4-openssl-dev
  fluid-soundfont-gm timgm6mb-soundfont
  # The windowed tests start an X server of their own, some with a window
  # manager; they drive the pointer and keys with xdotool and read the
  # screen with xwd (x11-apps). They read a window's properties and place
  # with xprop and xwininfo and break a client's connection with xkill
  # (x11-utils): nothing above pulls x11-utils in without recommends.
  xvfb openbox xdotool x11-apps x11-utils
)
# The sanitizer build is clang's, so that the fuzz targets (libFuzzer) link
# from the same objects as the sanitizer tests. Its run-time names the code
# in a report through llvm-symbolizer-14 (llvm-14); without it a finding
# shows bare addresses.
narv_packages_sanitize=(clang-14 libclang-rt-14-dev llvm-14)
# Fonts the tests draw with.
narv_packages_fonts=(fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core)
# What the player starts on a desktop: the debug window opens the log it
# saved with the desktop's opener, xdg-open. The tests keep it from running.
narv_packages_play=(xdg-utils)

# The programs the tests start, each with the package of the lists above
# that installs it (those of a Debian base system left out).
narv_test_programs=(
  Xvfb:xvfb openbox:openbox xdotool:xdotool xwd:x11-apps
  xprop:x11-utils xwininfo:x11-utils xkill:x11-utils
)

# narv_require_programs PROGRAM:PACKAGE...: fails, naming them, when any of
# these programs cannot be found, so that a run stops before the build
# instead of with tests that fail one by one.
narv_require_programs() {
  local missing=()
  local entry
  for entry in "$@"; do
    command -v "${entry%%:*}" >/dev/null || missing+=("${entry%%:*} (package ${entry#*:})")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "These programs the tests start are missing: ${missing[*]}" >&2
  return 1
}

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

# narv_configure BUILD_DIR [-DKEY=VALUE...]: configures BUILD_DIR with Ninja
# and these options. A folder configured with another generator or another
# compiler (CXX) is configured afresh; one whose options differ is
# configured again with them, so no run builds on a stale configuration.
narv_configure() {
  local dir=$1
  shift
  local cache="$dir/CMakeCache.txt"
  if [ -f "$cache" ]; then
    local stale=""
    grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" || stale=1
    if [ -n "${CXX:-}" ]; then
      local want
      want=$(command -v "$CXX" || echo "$CXX")
      grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$want\$" "$cache" || stale=1
    fi
    if [ -n "$stale" ]; then
      echo "Configuring $dir afresh (another generator or compiler)."
      rm -rf "$cache" "$dir/CMakeFiles" "$dir/build.ninja"
    fi
  fi
  if [ ! -f "$dir/build.ninja" ] || ! narv_cache_has "$cache" "$@"; then
    cmake -S "$narv_root" -B "$dir" -G Ninja "$@" || return 1
  fi
}

# narv_configure_sanitized: configures build-asan/, the one build with
# AddressSanitizer and UndefinedBehaviorSanitizer. It holds both the tests
# and the fuzz targets, so the libraries under the sanitizers are compiled
# once for scripts/sanitize-tests, scripts/fuzz-smoke and scripts/fuzz-run.
# Warnings fail only ./check's build: clang's warnings are not GCC's, and
# this build is for what the sanitizers find.
narv_sanitized_build="$narv_root/build-asan"
narv_configure_sanitized() {
  CC=clang-14 CXX=clang++-14 narv_configure "$narv_sanitized_build" \
    -DNARV_SANITIZE=ON -DNARV_FUZZ=ON -DNARV_TESTS=ON -DNARV_BENCH=OFF -DNARV_WERROR=OFF
}

# narv_cache_has CACHE [-DKEY=VALUE...]: every option has that value in CACHE.
narv_cache_has() {
  local cache=$1
  shift
  local opt key
  for opt in "$@"; do
    case $opt in -D*=*) ;; *) return 1 ;; esac
    opt=${opt#-D}
    key=${opt%%=*}
    grep -qxF "${key%%:*}:$(narv_cache_type "$cache" "${key%%:*}")=${opt#*=}" "$cache" || return 1
  done
}
narv_cache_type() { sed -n "s/^$2:\([A-Z]*\)=.*/\1/p" "$1" | head -n1; }

# NARV_JOBS caps the parallel build and test jobs (a busy machine, a small one).
narv_jobs() { echo "${NARV_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
