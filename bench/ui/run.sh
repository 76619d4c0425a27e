#!/usr/bin/env bash
# Start-up of the installer's window beside a minimal GTK 3 window: time from exec to the first
# painted frame and peak RSS, each program started the same way on one private Xvfb, the runs
# alternating so both see the same machine. Prints every run and the medians; target: the
# installer within 1.5x the minimal window.
#
#   bench/ui/run.sh [--build DIR] [--runs N] [--program PATH [ARGUMENT...] --]
#
# The program defaults to <build>/bin/velmora-downloader; each run gets a fresh HOME, so every
# start is a first start. Needs Xvfb (scripts/setup) and the build's exec-to-paint and
# minimal-window (bench/ui).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/local
runs=10
program=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --program)
      shift
      while [ $# -gt 0 ] && [ "$1" != -- ]; do program+=("$1"); shift; done
      shift || true ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#program[@]} -gt 0 ] || program=("$build/bin/velmora-downloader")
measure=$build/bin/exec-to-paint
minimal=$build/bin/minimal-window
for binary in "$measure" "$minimal" "${program[0]}"; do
  [ -x "$binary" ] || { echo "run.sh: $binary is missing (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 10 number <"$work/display" || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

# One start of "$@" with a fresh home; appends "ms kib" to the file named first.
one() {
  local results=$1 home
  shift
  home=$(mktemp -d "$work/home.XXXX")
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state \
    XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache TMPDIR=$home \
    LANG=C.UTF-8 "$measure" "$@" >>"$results"
  sleep 0.2  # let the ended program's threads and the server settle
}

# Warm the caches (fontconfig, shared libraries) once for each, unmeasured.
one "$work/warm" "$minimal"
one "$work/warm" "${program[@]}"
for ((i = 1; i <= runs; i++)); do
  one "$work/minimal" "$minimal"
  one "$work/program" "${program[@]}"
done

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
report() {
  local name=$1 file=$2
  echo "$name: exec to first painted frame (ms): $(cut -d' ' -f1 "$file" | tr '\n' ' ')"
  printf '%s: median %s ms, peak RSS median %s KiB (max %s KiB)\n' "$name" \
    "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" \
    "$(cut -d' ' -f2 "$file" | sort -n | tail -1)"
}
echo "exec-to-paint, $runs runs each, alternating, Xvfb 1280x1024, $(nproc) cores"
report minimal-window "$work/minimal"
report "$(basename "${program[0]}")" "$work/program"
a=$(cut -d' ' -f1 "$work/program" | median)
b=$(cut -d' ' -f1 "$work/minimal" | median)
awk -v a="$a" -v b="$b" 'BEGIN {printf "ratio %.2fx the minimal window (target <= 1.5x)\n", a / b}'
