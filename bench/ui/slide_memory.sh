#!/usr/bin/env bash
# Peak RSS of the installer's running page over a whole slide-show run, beside the minimal GTK 3
# window on the same private Xvfb. slide-show-bench --hold shows the running page; every dot is
# clicked in an order that makes all six changes of the three slides (1>2>3>1>3>2>1), each
# given time to end, then the page stays up for one slide timer change more. Each program's peak
# RSS comes from GNU time. Target: the running page within the minimal window's RSS + 30 MiB.
#
#   bench/ui/slide_memory.sh [--build DIR] [--program PATH]
#
# The program defaults to <build>/bin/slide-show-bench (another build's one for a before-and-
# after pair). Needs Xvfb, xdotool and /usr/bin/time.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/local
program=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) echo "slide_memory.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
program=${program:-$build/bin/slide-show-bench}
minimal=$build/bin/minimal-window
for binary in "$program" "$minimal" /usr/bin/time; do
  [ -x "$binary" ] || { echo "slide_memory.sh: $binary is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "slide_memory.sh: $*" >&2; exit 1; }
step() { :; }
source "$root/scripts/lib/x-session.sh"
start_xvfb 1280x1024x24 "$work/xvfb.log" "$work"

# Starts "$@" under GNU time with a home of its own; its window becomes $wid.
start() {
  private_home "$work/home-$1"
  env "${home_env[@]}" LANG=C.UTF-8 /usr/bin/time -f %M -o "$work/rss-$1" "${@:2}" \
    >"$work/$1.log" 2>&1 &
  app_pid=$!
  wid=$(new_window) || fail "no window of $1 (see $work/$1.log)"
  geometry
}
# Ends the program started last; its peak RSS in KiB goes into kib.
stop() {
  kill "$(pgrep -P "$app_pid")" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  kib=$(tail -1 "$work/rss-$1")
}

start minimal "$minimal"
sleep 2
stop minimal
minimal_kib=$kib

start page "$program" --hold
sleep 1  # the install click has turned the window to its running page
for dot in 2 3 1 3 2 1; do
  click $((281 + 22 * dot)) 284
  sleep 2
done
sleep 9  # the slide timer's next change
stop page
page_kib=$kib

awk -v m="$minimal_kib" -v p="$page_kib" -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  printf "minimal-window %.1f MiB, running page %.1f MiB: +%.1f MiB (target <= +30), load %s\n",
    m / 1024, p / 1024, (p - m) / 1024, l }'
