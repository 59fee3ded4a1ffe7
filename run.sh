#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in its prepared working folder.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
qv_need_packages $QV_PACKAGES_RUN
cmake -S . -B build -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/quillaven ]; then
  cd build/run
  exec ../quillaven "$@"
fi
echo "build/quillaven is not built yet; the libraries and tools are." >&2
