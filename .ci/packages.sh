# Sourced by run.sh and test.sh: the Debian packages the build, the tests and the program need.
# As root the missing ones are installed; otherwise the exact install line is printed.
QV_PACKAGES_RUN="build-essential cmake pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libjpeg62-turbo-dev libvorbis-dev libogg-dev libfreetype-dev fonts-dejavu-core"
QV_PACKAGES_TEST="$QV_PACKAGES_RUN libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libode-dev xvfb xauth xdotool imagemagick x11-apps tcl8.6"

qv_need_packages() {
  local missing=""
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq $missing || { echo "apt-get failed" >&2; return 1; }
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    return 1
  fi
}
