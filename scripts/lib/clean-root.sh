# Sourced by scripts/release --check: the package proven in a clean system. A minimal Debian
# root of this machine's release (mmdebstrap, variant apt: the essential packages and apt)
# is unpacked anew, the package is installed there by apt with no Recommends, so that only
# its Depends bring what it needs, and the installer is started in that root (chroot) under
# an Xvfb of the host, inside a network namespace of its own: the placeholder hosts of a
# release cannot be reached. The X server and its tools stay outside the root so that they
# cannot bring in a library the package forgot.
#
# The caller defines step and fail. Mounts are made in a private mount namespace and vanish
# with it.

# The window's title and the package's name are the product's (scripts/lib/product.sh).
clean_root_title=${product_caption:?}
clean_root_size=650x360

# The machine's Debian sources, for mmdebstrap (files it reads as they are).
machine_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
    [ -s "$f" ] && echo "$f"
  done
  return 0
}

# The base root as a tarball, made once per release and set of sources and kept in WORK; a
# rerun unpacks it anew. apt's lists stay in it, to be refreshed rather than fetched whole.
base_tarball() {
  local work=$1 codename sources key
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mapfile -t sources < <(machine_sources)
  [ ${#sources[@]} -gt 0 ] || fail "no apt sources on this machine"
  key=$(cat "${sources[@]}" | sha256sum | cut -c1-12)
  local tarball=$work/base-$codename-$key.tar
  if [ ! -s "$tarball" ]; then
    step "making a minimal $codename root with mmdebstrap (kept as $tarball)" >&2
    rm -f "$work"/base-*.tar
    # mmdebstrap picks the output's format by its name: the partial file ends in .tar too.
    mmdebstrap --quiet --mode=root --variant=apt --skip=cleanup/apt/lists \
      "$codename" "$work/partial.tar" "${sources[@]}" >&2 || fail "mmdebstrap failed"
    mv "$work/partial.tar" "$tarball"
  fi
  echo "$tarball"
}

# check_in_clean_root <deb> <work folder> [<package installed first, to stay beside it>]
check_in_clean_root() {
  local deb=$1 work=$2 beside=${3:-}
  mkdir -p "$work/apt-archives"
  work=$(cd "$work" && pwd)
  local tarball
  tarball=$(base_tarball "$work")
  local rootdir=$work/root
  rm -rf "$rootdir"
  mkdir -p "$rootdir"
  tar -C "$rootdir" -xf "$tarball"
  cp "$deb" "$rootdir/tmp/"
  local besideInRoot=""
  if [ -n "$beside" ]; then
    cp "$beside" "$rootdir/tmp/"
    besideInRoot=/tmp/$(basename "$beside")
  fi
  # The shell in the namespace sources this file anew: it gets the product's facts.
  product_caption=$product_caption product_package=$product_package \
    unshare --mount --propagation private --fork \
    bash -c 'set -euo pipefail; source scripts/lib/clean-root.sh
             step() { echo "release: $*"; }
             fail() { echo "release: FAILED: $*" >&2; exit 1; }
             install_and_start "$@"' \
    clean-root "$rootdir" "/tmp/$(basename "$deb")" "$work" "$besideInRoot" ||
    fail "the clean-root check failed (the root is kept in $rootdir)"
  rm -rf "$rootdir"
}

# In the private mount namespace: the root's mounts, the install, the start.
install_and_start() {
  local r=$1 deb=$2 work=$3 beside=$4
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount -t sysfs sysfs "$r/sys"
  # Downloaded packages are kept between runs; the install itself is made anew each time.
  mount --bind "$work/apt-archives" "$r/var/cache/apt/archives"
  cp /etc/resolv.conf "$r/etc/resolv.conf"

  in_root "$r" apt-get update -qq >/dev/null
  local besidePkg=""
  if [ -n "$beside" ]; then
    besidePkg=$(dpkg-deb -f "$r$beside" Package)
    in_root "$r" apt-get install -y -qq --no-install-recommends "$beside" >"$work/apt-beside.log" \
      2>&1 || fail "apt could not install $besidePkg first (see $work/apt-beside.log)"
    step "$besidePkg installed first"
  fi
  local before before_kib
  before=$(in_root "$r" dpkg-query -W | wc -l)
  before_kib=$(installed_kib "$r")
  in_root "$r" apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt could not install the package (see $work/apt.log)"
  local after after_kib
  after=$(in_root "$r" dpkg-query -W | wc -l)
  after_kib=$(installed_kib "$r")
  local pkg=${product_package:?}
  in_root "$r" dpkg-query -W -f='${Status}' "$pkg" | grep -q "install ok installed" ||
    fail "$pkg is not installed in the root"
  if [ -n "$besidePkg" ]; then
    # Beside it, the first package is still installed, with every file as it shipped it.
    in_root "$r" dpkg-query -W -f='${Status}' "$besidePkg" | grep -q "install ok installed" ||
      fail "$besidePkg is no longer installed beside $pkg"
    in_root "$r" dpkg --verify "$besidePkg" || fail "$pkg changed files of $besidePkg"
    step "$besidePkg stays installed and unchanged beside $pkg"
  fi
  step "installed size: $(in_root "$r" dpkg-query -W -f='${Installed-Size}' "$pkg") KiB" \
    "(the root grew by $(((after_kib - before_kib) / 1024)) MiB with its dependencies)"
  step "packages: the base root had $before, apt added $((after - before))" \
    "(the package and what its Depends pull in), $after in all"
  # The Recommends, from the package itself, counted but not installed.
  local recommends recommended
  recommends=$(dpkg-deb -f "$r$deb" Recommends | tr -d ' ' | tr ',' ' ')
  # shellcheck disable=SC2086 # one package a word
  recommended=$(in_root "$r" apt-get install -s -qq $recommends | grep -c '^Inst' || true)
  step "its Recommends ($recommends) would add $recommended more packages"

  local missing
  missing=$(in_root "$r" ldd "/usr/bin/$pkg" | grep 'not found' || true)
  [ -z "$missing" ] || fail "ldd in the root misses libraries: $missing"
  step "ldd in the root finds every library"
  # libcurl is loaded by name at the first request, so ldd above does not see it.
  local curl
  curl=$(in_root "$r" ldconfig -p | awk '$1 == "libcurl.so.4" {print $NF; exit}')
  [ -n "$curl" ] || fail "the root has no libcurl.so.4 for the first request"
  missing=$(in_root "$r" ldd "$curl" | grep 'not found' || true)
  [ -z "$missing" ] || fail "ldd in the root misses libraries of $curl: $missing"
  step "libcurl.so.4, loaded at the first request, is $curl with every library"

  start_in_root "$r" "$work"
}

# Runs a command in the root as root, with a plain environment.
in_root() {
  local r=$1
  shift
  chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

installed_kib() {
  in_root "$1" dpkg-query -W -f='${Installed-Size}\n' | awk '{ s += $1 } END { print s }'
}

# Starts the installer in the root without network, on an Xvfb of the host whose socket
# folder is lent to the root, and checks its window: its title, and its size once it has
# settled.
start_in_root() {
  local r=$1 work=$2 number
  rm -f "$work/display"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  clean_root_pids=($!)
  trap 'kill "${clean_root_pids[@]}" 2>/dev/null || true' EXIT
  read -r -t 10 number <"$work/display" || fail "Xvfb did not start (see $work/xvfb.log)"
  mkdir -p "$r/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix"
  # unshare, chroot and env exec one another: $! is the installer itself.
  unshare --net chroot "$r" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
    DISPLAY=":$number" "/usr/bin/$product_package" >"$work/installer.out" 2>&1 &
  local app=$!
  clean_root_pids+=("$app")
  export DISPLAY=":$number"
  local wid="" size="" _
  for _ in $(seq 300); do
    kill -0 $app 2>/dev/null || fail "the installer ended in the root (see $work/installer.out)"
    [ -n "$wid" ] ||
      wid=$(xdotool search --onlyvisible --name "^$clean_root_title\$" 2>/dev/null | head -1) ||
      true
    if [ -n "$wid" ]; then
      size=$(xwininfo -id "$wid" |
        awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
      [ "$size" = "$clean_root_size" ] && break
    fi
    sleep 0.1
  done
  [ -n "$wid" ] ||
    fail "no window titled \"$clean_root_title\" within 30 s (see $work/installer.out)"
  [ "$size" = "$clean_root_size" ] ||
    fail "the window \"$clean_root_title\" is $size, not $clean_root_size"
  step "started in a clean root: window $size"
}
