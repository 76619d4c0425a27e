# Sourced by scripts/release --twice: the last commit built into two packages that must be
# the same byte for byte. Each build starts from its own export of the commit (git archive)
# in a folder of a different name; the second compiles everything anew (no ccache) in
# another time zone, so neither the build folder, the cache nor the zone can hide in the
# package.
#
# The caller defines step, fail and build_package (which sets `deb`).

build_twice_and_compare() {
  local commit work
  commit=$(git rev-parse --short HEAD)
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    step "the work tree has changes that are not committed; building commit $commit without them"
  work=$(realpath "$(mktemp -d /tmp/velmora-twice.XXXXXX)")
  trap "rm -rf '$work'" EXIT
  local first=$work/one second=$work/second-export
  mkdir -p "$first" "$second"
  git archive HEAD | tar -x -C "$first"
  git archive HEAD | tar -x -C "$second"

  step "first build of $commit in $first"
  (cd "$first" && build_package build/release && echo "$deb" >"$work/first.path")
  step "second build of $commit in $second (no ccache, TZ=Asia/Tokyo)"
  (cd "$second" && CCACHE_DISABLE=1 TZ=Asia/Tokyo build_package build/release &&
    echo "$deb" >"$work/second.path")
  local a b
  a=$(cat "$work/first.path")
  b=$(cat "$work/second.path")
  # Each package lies in its own export: comparing one file with itself proves nothing.
  [[ "$a" == "$first/"* && "$b" == "$second/"* ]] ||
    fail "the packages are not those of the two exports: $a, $b"
  if cmp "$a" "$b"; then
    step "identical packages: $(basename "$a"), $(stat -c %s "$a") bytes," \
      "sha256 $(sha256sum "$a" | cut -c1-16)"
  else
    explain_difference "$a" "$b"
    fail "the two packages differ"
  fi
}

# Where two packages differ: the ar members, then the listings of the archives.
explain_difference() {
  local a=$1 b=$2
  diff <(ar tv "$a") <(ar tv "$b") || true
  diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") || true
  diff <(dpkg-deb -I "$a") <(dpkg-deb -I "$b") || true
}
