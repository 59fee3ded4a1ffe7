#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and device tests, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short libFuzzer run of every fuzz target.
set -uo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
qv_need_packages $QV_PACKAGES_TEST || exit 1
jobs=$(nproc)
status=0
fail() { echo "FAILED: $1" >&2; status=1; }

# A display for the pixel and end-to-end tests.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/tmp/qv-xvfb-$n.log 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    if [ -e /tmp/.X11-unix/X$n ]; then export DISPLAY=:$n; break; fi
    kill $xvfb_pid 2>/dev/null
  done
  [ -n "${DISPLAY:-}" ] || { echo "Cannot start Xvfb" >&2; exit 1; }
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
fi
# No window manager under Xvfb: let the window count as in front, and never block on a dialog.
export QUILLAVEN_ASSUME_FOREGROUND=1 QUILLAVEN_NO_DIALOGS=1

echo "== unit and device tests"
cmake -S . -B build -DQV_WERROR=ON >/dev/null || fail "configure"
cmake --build build -j "$jobs" || fail "build"
(cd build && ctest -j "$jobs" --output-on-failure) || fail "unit tests"

echo "== sanitizer tests"
cmake -S . -B build-asan -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BENCH=OFF >/dev/null || fail "configure (sanitizers)"
cmake --build build-asan -j "$jobs" || fail "build (sanitizers)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j "$jobs" --output-on-failure -LE nosan) || fail "sanitizer tests"

echo "== fuzz runs"
# The shipped data seeds its readers too: the level and world scripts, and the models and
# animations the normal build made (one folder each, named by their paths).
shipped_seeds() {
  case "$1" in
    level_script) echo data/scripts/levels ;;
    world_script) echo data/worlds ;;
    z3dt|zant)
      local d=build-fuzz/shipped/$1
      rm -rf "$d" && mkdir -p "$d"
      find build/run/Data/Models -name "*.$1" | while read -r f; do
        rel=${f#build/run/Data/Models/}
        cp "$f" "$d/${rel//\//_}"
      done
      echo "$d" ;;
  esac
}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQV_FUZZ=ON >/dev/null || fail "configure (fuzz)"
cmake --build build-fuzz -j "$jobs" --target qv_fuzz_all || fail "build (fuzz)"
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  mkdir -p "build-fuzz/corpus/$name"
  args=("build-fuzz/corpus/$name")
  [ -d "$corpus" ] && args+=("$corpus")
  shipped=$(shipped_seeds "${name#fuzz_}")
  [ -n "$shipped" ] && [ -d "$shipped" ] && args+=("$shipped")
  if "$f" -max_total_time=4 -rss_limit_mb=2048 -timeout=10 "${args[@]}" >"build-fuzz/$name.log" 2>&1; then
    echo "fuzz $name: ok"
  else
    tail -40 "build-fuzz/$name.log"; fail "fuzz $name"
  fi
done

if [ $status -eq 0 ]; then echo "All test stages passed."; else echo "Some test stages failed." >&2; fi
exit $status
