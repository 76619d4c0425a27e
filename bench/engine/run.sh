#!/usr/bin/env bash
# Side-by-side download benchmark: dlfetch against aria2c, axel and curl, all served
# by nginx inside a network namespace of their own (loopback MTU 1500, bandwidth from
# tc tbf, round-trip delay from nfq_delay on an NFQUEUE since this kernel has no
# netem). Needs root. Installs its Debian packages when missing.
#
#   bench/engine/run.sh [--runs N] [--cells "RTT:MBIT[:https] ..."] [--sizes "small medium large"]
#                       [--plan "CELL=SIZES;..."] [--clients "..."] [--out FILE.csv]
#                       [--kills N --kill-runs R] [--phases]
#
# A cell is a round trip in ms and a bandwidth in Mbit/s (0 = unlimited), served over
# http unless it ends in ":https". --plan gives the sizes per cell (e.g.
# "0:0=small medium large;50:20=small"); without it every cell runs every size. Each
# client runs --runs times per size, the order of the clients alternating between
# forward and reverse. Every downloaded file's MD5 is checked. Results go to a CSV;
# summarize.py turns it into the journal's tables. DLFETCH_BASE=<path> adds the client
# "dlfetch-base", a second dlfetch build to compare with.
#
# --kills N: after the cells, R times (--kill-runs, default 1): dlfetch downloads the
# "kill" file (32 MiB + 4321 bytes) at 1 MiB/s, is SIGKILLed N times, each run at a
# random moment between 0.2 and 2.8 s after its start, then runs to the end; the file
# is checked and the bytes nginx sent for the whole sequence are summed (into
# FILE-kills.csv). Each killed run is also taken apart into FILE-kill-runs.csv (see
# below), and the sequence's bytes that crossed the shaper are summed beside nginx's.
#
# Sizes: small (1 MiB + 1 byte), medium (100 MiB), quarter (256 MiB), large (1 GiB).
# --phases: dlfetch runs with --log, and its transfer phase (first range request to the
# end of the last transfer) goes to the CSV's last column, beside the whole run's wall
# time. The log costs dlfetch about 0.5 MiB of peak RSS, so memory is measured without.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=5
cells="0:0 0:100 0:20 50:0 50:100 50:20"
sizes="small medium large"
plan=""
out="$root/build/bench-engine/results.csv"
clients="dlfetch aria2c axel curl-ka curl-close curl-single"
kills=0
kill_runs=1
phases=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --plan) plan=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --kills) kills=$2; shift 2 ;;
    --kill-runs) kill_runs=$2; shift 2 ;;
    --phases) phases=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "run.sh: needs root (network namespace, tc, iptables)" >&2; exit 2; }

ns=dlbench
port=8080
tls_port=8443
work=${BENCH_WORK:-/var/tmp/dl-bench}
build=$root/build/bench-engine
mkdir -p "$work/www" "$work/out" "$build" "$(dirname "$out")"

# --- packages ---------------------------------------------------------------------
need=(nginx aria2 axel iptables libnetfilter-queue-dev time gcc curl python3 openssl)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- our tools --------------------------------------------------------------------
dlfetch=${DLFETCH:-}
if [ -z "$dlfetch" ]; then
  cmake -S "$root" -B "$build/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build/cmake" --target dlfetch -j2 >/dev/null
  dlfetch=$build/cmake/bin/dlfetch
fi
gcc -O2 -Wall -I "$here/../../tools" -o "$build/nfq_delay" "$here/nfq_delay.c" -lnetfilter_queue -lnfnetlink

# --- files of random data ---------------------------------------------------------
declare -A bytes=([small]=1048577 [medium]=104857600 [quarter]=268435456 [large]=1073741824 [kill]=33558753)
declare -A digest
for s in small medium quarter large kill; do
  f=$work/www/$s.bin
  if [ ! -f "$f" ] || [ "$(stat -c %s "$f")" -ne "${bytes[$s]}" ]; then
    head -c "${bytes[$s]}" /dev/urandom > "$f"
  fi
  digest[$s]=$(md5sum < "$f" | cut -d' ' -f1)
done

# --- a certificate for 127.0.0.1, trusted by the clients of https cells ----------------
ca=$work/cert.pem
if [ ! -f "$ca" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$ca" 2>/dev/null
fi

# --- namespace, nginx -------------------------------------------------------------
delay_pid=""
cleanup() {
  [ -n "$delay_pid" ] && kill "$delay_pid" 2>/dev/null || true
  ip netns exec $ns nginx -c "$work/nginx.conf" -s stop 2>/dev/null || true
  ip netns del $ns 2>/dev/null || true
}
trap cleanup EXIT
ip netns del $ns 2>/dev/null || true
ip netns add $ns
ip netns exec $ns ip link set lo up
ip netns exec $ns ip link set lo mtu 1500

cat > "$work/nginx.conf" <<EOF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  log_format bench '\$connection \$connection_requests \$status \$bytes_sent "\$http_range"';
  access_log $work/access.log bench;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  keepalive_timeout 65;
  server {
    listen 127.0.0.1:$port;
    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $ca;
    ssl_certificate_key $work/key.pem;
    root $work/www;
  }
}
EOF
: > "$work/access.log"
ip netns exec $ns nginx -c "$work/nginx.conf"

set_cell() {  # <rtt ms> <mbit>
  local rtt=$1 mbit=$2
  ip netns exec $ns tc qdisc del dev lo root 2>/dev/null || true
  if [ "$mbit" != 0 ]; then
    ip netns exec $ns tc qdisc add dev lo root tbf rate "${mbit}mbit" burst 64kb latency 200ms
  fi
  [ -n "$delay_pid" ] && { kill "$delay_pid"; wait "$delay_pid" 2>/dev/null || true; delay_pid=""; }
  ip netns exec $ns iptables -F INPUT
  if [ "$rtt" != 0 ]; then
    # Both directions arrive through lo's INPUT: half the round trip each. (Held in
    # OUTPUT, packets still count against the sender's TCP small-queue budget, which
    # then throttles a flow to a few packets per round trip.)
    ip netns exec $ns "$build/nfq_delay" 0 "$(awk -v r="$rtt" 'BEGIN { print r / 2 }')" &
    delay_pid=$!
    sleep 0.3
    ip netns exec $ns iptables -A INPUT -i lo -p tcp -j NFQUEUE --queue-num 0 --queue-bypass
  fi
}

scheme=http
url() {
  if [ "$scheme" = https ]; then echo "https://127.0.0.1:$tls_port/$1.bin"; else echo "http://127.0.0.1:$port/$1.bin"; fi
}

# curl's parallel mode over the same 1 MiB ranges our engine asks for.
curl_config() {  # <size name> <extra header or empty>
  local s=$1 header=$2 total=${bytes[$1]} k=0 start
  for ((start = 0; start < total; start += 1048576)); do
    local end=$((start + 1048575))
    [ $k -gt 0 ] && echo "next"
    [ $end -ge $total ] && end=$((total - 1))
    echo "url = \"$(url "$s")\""
    echo "range = \"$start-$end\""
    echo "output = \"$work/out/part.$(printf %06d $k)\""
    [ -n "$header" ] && echo "header = \"$header\""
    [ "$scheme" = https ] && echo "cacert = \"$ca\""
    k=$((k + 1))
  done
}

run_client() {  # <client> <size name>  -> path of the downloaded file
  local c=$1 s=$2 target=$work/out/$2.bin
  rm -rf "$work/out" && mkdir -p "$work/out"
  local tls=()
  case $c in
    dlfetch | dlfetch-base)
      [ "$scheme" = https ] && tls=(--ca "$ca")
      local program=$dlfetch
      [ "$c" = dlfetch-base ] && program=$DLFETCH_BASE
      local log=()
      [ "$phases" = 1 ] && log=(--log "$work/out/dlfetch.log")
      cmd=("$program" "${log[@]}" "${tls[@]}" "$(url "$s")" "$target") ;;
    aria2c) [ "$scheme" = https ] && tls=(--ca-certificate="$ca")
            cmd=(aria2c -x10 -s10 -k1M --file-allocation=none -q --allow-overwrite=true
                 "${tls[@]}" --auto-file-renaming=false -d "$work/out" -o "$s.bin" "$(url "$s")") ;;
    axel) cmd=(axel -n 10 -q -o "$target" "$(url "$s")") ;;
    curl-ka) curl_config "$s" "" > "$work/curl.cfg"
             cmd=(curl -s --parallel --parallel-immediate --parallel-max 10 -K "$work/curl.cfg") ;;
    curl-close) curl_config "$s" "Connection: close" > "$work/curl.cfg"
                cmd=(curl -s --parallel --parallel-immediate --parallel-max 10 -K "$work/curl.cfg") ;;
    curl-single) [ "$scheme" = https ] && tls=(--cacert "$ca")
                 cmd=(curl -s "${tls[@]}" -o "$target" "$(url "$s")") ;;
  esac
  ip netns exec $ns /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "${cmd[@]}" >/dev/null 2>&1 || true
  if [ "$c" = curl-ka ] || [ "$c" = curl-close ]; then
    cat "$work"/out/part.* > "$target" 2>/dev/null || true
  fi
}

# dlfetch's transfer phase, from its log: the first range request to the end of the
# last transfer (the stop line comes after the engine's 100 ms pause).
transfer_seconds() {  # <dlfetch log> -> seconds, or nothing
  awk '
    function t(s,  p) { split(s, p, /[:,]/); return p[1] * 3600 + p[2] * 60 + p[3] + p[4] / 1000 }
    /Request Range:/ && first == "" { first = t($2) }
    /Download will stop/ { last = t($2) }
    END { if (first != "" && last != "") printf "%.3f", last - 0.1 - first }' "$1" 2>/dev/null || true
}
echo "cell_rtt,cell_mbit,size,bytes,client,run,wall,user,sys,rss_kb,requests,connections,ok,scheme,transfer" > "$out"
sizes_for() {  # <cell>
  if [ -z "$plan" ]; then echo "$sizes"; return; fi
  echo "$plan" | tr ';' '\n' | awk -F= -v c="$1" '$1 == c { print $2 }'
}
for cell in $cells; do
  IFS=: read -r rtt mbit scheme <<< "$cell"
  scheme=${scheme:-http}
  set_cell "$rtt" "$mbit"
  for s in $(sizes_for "$cell"); do
    for ((r = 1; r <= runs; r++)); do
      order=$clients
      [ $((r % 2)) -eq 0 ] && order=$(echo "$clients" | tr ' ' '\n' | tac | tr '\n' ' ')
      for c in $order; do
        before=$(wc -l < "$work/access.log")
        run_client "$c" "$s"
        sleep 0.2  # nginx writes its log line when the response ends
        read -r wall user sys rss < <(tail -n 1 "$work/time.txt")
        lines=$(tail -n +$((before + 1)) "$work/access.log")
        requests=$(echo "$lines" | grep -c . || true)
        connections=$(echo "$lines" | awk '{print $1}' | sort -u | grep -c . || true)
        got=$(md5sum < "$work/out/$s.bin" 2>/dev/null | cut -d' ' -f1 || true)
        ok=$([ "$got" = "${digest[$s]}" ] && echo 1 || echo 0)
        transfer=$(transfer_seconds "$work/out/dlfetch.log")
        echo "$rtt,$mbit,$s,${bytes[$s]},$c,$r,$wall,$user,$sys,$rss,$requests,$connections,$ok,$scheme,$transfer" | tee -a "$out"
      done
    done
  done
done
[ -n "$cells" ] && python3 "$here/summarize.py" "$out"

# --- kill and resume ----------------------------------------------------------------
# Besides the sequence's totals, every killed run is taken apart (FILE-kill-runs.csv):
# what nginx sent, what reached the client (an iptables counter on its side of the
# shaper, less 52 bytes of headers a packet) and what the resume file gained. A kill
# costs the bytes still in nginx's socket and the shaper's queue (sent - delivered)
# plus those delivered after the last save (delivered - saved).
saved_bytes() {  # <resume file> -> bytes its tasks hold (0 when none)
  python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except Exception:
    print(0); sys.exit()
def n(t, k): return int(t.findtext(k) or 0)
print(sum(max(0, n(t, "DownloadedPos") - n(t, "StartPos")) for t in root.iter("Task")))
PY
}
served_since() {  # <access.log line count before> -> bytes sent, requests
  tail -n +$(($1 + 1)) "$work/access.log" | awk '{ s += $4; r++ } END { print s + 0, r + 0 }'
}
delivered_reset() {  # -> payload bytes that reached the client since the last call
  ip netns exec $ns iptables -L INPUT -v -x -n -Z | awk '/spt:'$port'/ { print $2 - 52 * $1; exit }'
}
if [ "$kills" -gt 0 ]; then
  kout=${out%.csv}-kills.csv
  rout=${out%.csv}-kill-runs.csv
  echo "sequence,kills,killed_running,final_exit,served_bytes,file_bytes,ratio,requests,ok,delivered_bytes,delivered_ratio,overhead_per_kill,undelivered_per_kill,unsaved_per_kill" > "$kout"
  echo "sequence,kill,after_s,served,delivered,saved_gain,requests" > "$rout"
  scheme=http
  ip netns exec $ns tc qdisc del dev lo root 2>/dev/null || true
  ip netns exec $ns tc qdisc add dev lo root tbf rate 1mibps burst 64kb latency 200ms
  [ -n "$delay_pid" ] && { kill "$delay_pid"; wait "$delay_pid" 2>/dev/null || true; delay_pid=""; }
  ip netns exec $ns iptables -F INPUT
  ip netns exec $ns iptables -A INPUT -i lo -p tcp --sport $port
  # What the cells' fast connections left in the kernel's per-destination cache would
  # start every connection with a large window, and nginx would fill its socket
  # buffers accordingly (several MiB a kill more on its count, none of it sent).
  ip netns exec $ns sysctl -qw net.ipv4.tcp_no_metrics_save=1
  ip netns exec $ns ip tcp_metrics flush all 2>/dev/null || true
  target=$work/out/kill.bin
  for ((q = 1; q <= kill_runs; q++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    before=$(wc -l < "$work/access.log")
    running=0 undelivered=0 unsaved=0 delivered_all=0
    delivered_reset > /dev/null
    for ((k = 1; k <= kills; k++)); do
      had=$(saved_bytes "$target.xml")
      mark=$(wc -l < "$work/access.log")
      after=$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 0.2 + 2.6 * r / 32767 }')
      ip netns exec $ns "$dlfetch" "$(url kill)" "$target" >/dev/null 2>&1 &
      pid=$!
      sleep "$after"
      kill -0 "$pid" 2>/dev/null && running=$((running + 1))
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      sleep 0.5  # the reset crosses the shaper; nginx logs the aborted answers then
      read -r sent requests < <(served_since "$mark")
      delivered=$(delivered_reset)
      gain=$(($(saved_bytes "$target.xml") - had))
      delivered_all=$((delivered_all + delivered))
      undelivered=$((undelivered + sent - delivered))
      unsaved=$((unsaved + delivered - gain))
      echo "$q,$k,$after,$sent,$delivered,$gain,$requests" >> "$rout"
    done
    final=0
    ip netns exec $ns "$dlfetch" "$(url kill)" "$target" >/dev/null 2>&1 || final=$?
    sleep 1  # nginx logs the aborted answers when their connections close
    read -r served requests < <(served_since "$before")
    delivered_all=$((delivered_all + $(delivered_reset)))
    got=$(md5sum < "$target" 2>/dev/null | cut -d' ' -f1 || true)
    ok=$([ "$got" = "${digest[kill]}" ] && echo 1 || echo 0)
    ratio=$(awk -v a="$served" -v b="${bytes[kill]}" 'BEGIN { printf "%.3f", a / b }')
    per=$(((served - bytes[kill]) / kills))
    dratio=$(awk -v a="$delivered_all" -v b="${bytes[kill]}" 'BEGIN { printf "%.3f", a / b }')
    echo "$q,$kills,$running,$final,$served,${bytes[kill]},$ratio,$requests,$ok,$delivered_all,$dratio,$per,$((undelivered / kills)),$((unsaved / kills))" | tee -a "$kout"
  done
fi
