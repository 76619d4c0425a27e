#!/usr/bin/env bash
# How quickly the installer ends when it is closed during a download: Alt+F4 through a real
# window manager, or SIGTERM. For each build named, each run starts the vendor stand-in, opens
# the installer on a private Xvfb under openbox, types an installation folder into the settings
# panel, clicks Install, waits until the product's download is under way, then closes it, and
# takes the time from the close to the window gone from the screen (unmapped or destroyed) and
# to the process gone. Runs alternate between the builds, so all see the same machine.
#
#   bench/ui/close_timing.sh [--runs N] [--rate RATE] [--cap SECONDS] [--settle SECONDS]
#     [--ways "alt+f4 sigterm"] [--logs DIR] --build NAME BIN_DIR CA_FILE [--build ...]...
#
# BIN_DIR holds velmora-downloader and vendor-sim of one `local` build; CA_FILE is the file that
# build's installer trusts for HTTPS (its build folder's demo/vendor-ca.pem), which vendor-sim
# writes anew on each start. Everything runs in a network namespace of its own, whose loopback
# carries at most RATE (tc's notation; default 300kbit): the installer's whole link is slow, as a
# user's would be, and the stand-in's fixed ports and the installer's instance names (abstract
# sockets) cannot collide with other programs on the machine. A run still going after the cap
# (default 40 s) is killed and shows "> cap". The close comes --settle seconds (default 3) after
# the installer logs the answer to its first request for the product. --logs keeps every run's
# home (the installer's log lies in home/tmp), the stand-in's log and the requests it had
# received by the end. Needs root (the namespace); installs openbox, xdotool, x11-utils, jq and curl when
# missing. Prints every run, then the median [min-max] per build and way.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
arguments=("$@")
runs=5
rate=300kbit
cap=40
settle=3
ways="alt+f4 sigterm"
logs=
names=()
bins=()
cas=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --cap) cap=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --ways) ways=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --build) names+=("$2"); bins+=("$(cd "$3" && pwd)"); cas+=("$4"); shift 4 ;;
    *) echo "close_timing.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#names[@]} -gt 0 ] || { echo "close_timing.sh: name at least one --build" >&2; exit 2; }
for bin in "${bins[@]}"; do
  for program in velmora-downloader vendor-sim; do
    [ -x "$bin/$program" ] || { echo "close_timing.sh: $bin/$program is missing" >&2; exit 2; }
  done
done
[ "$(id -u)" -eq 0 ] || { echo "close_timing.sh: run as root (network namespace)" >&2; exit 2; }

# Into a network namespace of its own, once.
if [ -z "${CLOSE_TIMING_NETNS:-}" ]; then
  missing=()
  for tool in openbox:openbox xdotool:xdotool xwininfo:x11-utils jq:jq curl:curl Xvfb:xvfb; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  CLOSE_TIMING_NETNS=1 exec unshare --net -- "$0" "${arguments[@]}"
fi
# MTU 1500, so that the token bucket meters ordinary segments rather than 64 KiB ones.
ip link set lo up mtu 1500
tc qdisc add dev lo root tbf rate "$rate" burst 4kb latency 2s

if [ -n "$logs" ]; then
  mkdir -p "$logs"
  work=$(cd "$logs" && pwd)
else
  work=$(mktemp -d)
fi
pids=()
sim=
app=
cleanup() {
  for pid in $app $sim "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "$logs" ] || rm -rf "$work"
}
trap cleanup EXIT
step() { echo "close_timing: $*" >&2; }
fail() { echo "close_timing: FAILED: $*" >&2; exit 1; }
source "$root/scripts/lib/x-session.sh"

start_xvfb 1280x800x24 "$work/xvfb.log" "$work"
pids+=("$xvfb_pid")
# openbox's own configuration, whose key bindings close the active window on Alt+F4.
mkdir -p "$work/wm"
HOME=$work/wm XDG_CONFIG_HOME=$work/wm openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
requests() { curl -sf http://127.0.0.1:27801/__sim/requests; }

# Starts build $1's vendor-sim; its process id is left in sim.
start_stand_in() {
  local bin=$1 ca=$2 log=$3
  mkdir -p "$(dirname "$ca")"
  # A stand-in that learns its products from their folders is told the shipped one.
  local product=()
  "$bin/vendor-sim" --help | grep -q -- --product && product=(--product "$root/products/velmora")
  "$bin/vendor-sim" "${product[@]}" --ca-out "$ca" >"$log" 2>&1 &
  sim=$!
  for _ in $(seq 100); do
    port_answers 27811 && return 0
    kill -0 $sim 2>/dev/null || fail "vendor-sim ended: $(cat "$log")"
    sleep 0.1
  done
  fail "vendor-sim does not answer on its ports"
}

# Starts the installer in home $2; its process id is left in app. A watcher writes
# "<exit status> <time in ms>" to $run/exit the moment it ends.
start_installer() {
  local bin=$1 home=$2
  private_home "$home"
  rm -f "$run/exit" "$run/pid"
  (
    env "${home_env[@]}" "$bin/velmora-downloader" >"$run/installer.out" 2>&1 &
    echo $! >"$run/pid"
    status=0
    wait $! || status=$?
    echo "$status $(now_ms)" >"$run/exit"
  ) &
  watcher=$!
  for _ in $(seq 50); do [ -s "$run/pid" ] && break; sleep 0.02; done
  app=$(cat "$run/pid")
}

# The settings panel, the folder typed in, Install; returns once the running page is shown.
click_install() {
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1) && [ -n "$wid" ] && break
    kill -0 "$app" 2>/dev/null || fail "the installer ended (see $run/installer.out)"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window appeared"
  wait_height 360
  click 538 334  # the settings button
  wait_height 560
  click 300 470  # the path edit
  xdotool key ctrl+a
  xdotool type --delay 10 "$run/programs"
  click 325 246  # Install
  wait_height 360
}

# Waits until the installer's log shows the answer to its first request for the product
# (read from the disk: asking the stand-in would load the slowed link), then $settle
# seconds more.
wait_for_download() {
  local asked=
  for _ in $(seq 300); do
    asked=$(grep -rl --include='*.log' ' Get Contentlength = ' "$run/home/tmp" 2>/dev/null || true)
    [ -n "$asked" ] && break
    sleep 0.1
  done
  [ -n "$asked" ] || fail "the product's download did not start"
  sleep "$settle"
  [ ! -e "$run/exit" ] || fail "the installer ended before the close"
}

window_shown() { [[ $(xwininfo -id "$wid" 2>/dev/null) == *IsViewable* ]]; }

# Closes the installer the way named; sets window_ms, process_ms and status.
close_and_time() {
  local way=$1 start limit
  window_ms=''
  process_ms=''
  status=''
  [ "$way" = alt+f4 ] && xdotool windowactivate --sync "$wid"
  start=$(now_ms)
  case $way in
    # xdotool's own keystrokes, not ones sent to the window, so openbox's binding sees them.
    alt+f4) xdotool key alt+F4 ;;
    sigterm) kill -TERM "$app" ;;
  esac
  limit=$((start + cap * 1000))
  while [ "$(now_ms)" -lt $limit ]; do
    [ -n "$window_ms" ] || window_shown || window_ms=$(($(now_ms) - start))
    if [ -s "$run/exit" ]; then
      read -r status process_ms <"$run/exit"
      process_ms=$((process_ms - start))
      # The process's end takes its window along, perhaps between two looks.
      [ -n "$window_ms" ] && [ "$window_ms" -le "$process_ms" ] || window_ms=$process_ms
      break
    fi
    sleep 0.01
  done
  if [ -z "$process_ms" ]; then
    kill -KILL "$app" 2>/dev/null || true
    process_ms="> $((cap * 1000))"
    status=killed
  fi
  wait "$watcher" 2>/dev/null || true
  window_ms=${window_ms:-> $((cap * 1000))}
}

table=$work/table
echo "| build | way | run | window gone (ms) | process gone (ms) | exit status |" >"$table"
echo "|---|---|---|---|---|---|" >>"$table"
for ((i = 1; i <= runs; i++)); do
  for way in $ways; do
    for k in "${!names[@]}"; do
      run=$work/${names[$k]}-$way-$i
      mkdir -p "$run"
      start_stand_in "${bins[$k]}" "${cas[$k]}" "$run/vendor-sim.log"
      start_installer "${bins[$k]}" "$run/home"
      click_install
      wait_for_download
      close_and_time "$way"
      requests >"$run/requests.json" || true
      kill "$sim" 2>/dev/null || true
      wait "$sim" 2>/dev/null || true
      row="| ${names[$k]} | $way | $i | $window_ms | $process_ms | $status |"
      echo "$row" >>"$table"
      step "$row"
      sleep 0.5  # let the ended processes' sockets and threads settle
    done
  done
done
cat "$table"

# Median [min-max] per build and way; a run that hit the cap counts as the cap.
echo
echo "| build | way | runs | window gone (ms) | process gone (ms) | exit statuses |"
echo "|---|---|---|---|---|---|"
tail -n +3 "$table" | awk -F' *[|] *' -v cap=$((cap * 1000)) '
  function value(text) { return text ~ /^>/ ? cap : text + 0 }
  function summary(list, n,   v, i, j, t, m) {
    split(list, v, " ")
    for (i = 1; i <= n; i++)
      for (j = i + 1; j <= n; j++)
        if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    return m " [" v[1] "-" v[n] "]"
  }
  {
    key = $2 " | " $3
    if (!(key in runs)) order[++keys] = key
    runs[key]++
    window[key] = window[key] " " value($5)
    process[key] = process[key] " " value($6)
    if (index(" " statuses[key] " ", " " $7 " ") == 0) statuses[key] = statuses[key] " " $7
  }
  END {
    for (k = 1; k <= keys; k++) {
      key = order[k]
      printf "| %s | %d | %s | %s |%s |\n", key, runs[key], summary(window[key], runs[key]),
        summary(process[key], runs[key]), statuses[key]
    }
  }'
