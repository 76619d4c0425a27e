# Sourced by the scripts that drive the installer's real window as a user would
# (scripts/screens, scripts/demo): an X server of their own, the window's geometry,
# clicks at window coordinates, waits for windows, and screenshots.
#
# The caller defines fail MESSAGE (prints it and exits non-zero) and step MESSAGE
# (progress line), and sets `probe` (the screen-probe binary) and `dir` (where shot
# saves). The window being driven is `wid`; geometry sets X, Y, WIDTH and HEIGHT.

# Starts an Xvfb of its own (SIZE as 1600x1200x24, its messages into LOG, WORK a
# scratch folder) and exports DISPLAY; its process id is left in xvfb_pid.
start_xvfb() {
  local size=$1 log=$2 work=$3
  rm -f "$work/display"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$work/display" 2>"$log" &
  xvfb_pid=$!
  local number
  read -r -t 10 number <"$work/display" || fail "Xvfb did not start (see $log)"
  export DISPLAY=:$number
}

# Saves the whole screen as $dir/NAME.png once slides and repaints have settled.
shot() {
  sleep 0.6
  "$probe" shot "$dir/$1.png" || fail "no screenshot $dir/$1.png"
  step "$1.png"
}

# Window geometry of $wid into X, Y, WIDTH, HEIGHT (screen pixels).
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }

# Coordinates are the layout's: `scale` screen pixels to a layout pixel (the program's
# GDK_SCALE), and a window laid out right to left (`mirrored`) has a layout x at its width
# less x.
scale=${scale:-1}
mirrored=${mirrored:-false}

# Screen x within a window $2 layout pixels wide of layout x $1.
screen_x() {
  if $mirrored; then echo $((($2 - $1) * scale)); else echo $(($1 * scale)); fi
}

# Clicks at window coordinates.
click() { xdotool mousemove --sync $((X + $(screen_x "$1" $((WIDTH / scale))))) $((Y + $2 * scale)) click 1; }

# Waits until the window is $1 pixels high (the lower panel opens and closes by
# resizing; installing shrinks the window to 360).
wait_height() {
  for _ in $(seq 50); do
    geometry
    [ "$HEIGHT" -eq $(($1 * scale)) ] && return 0
    sleep 0.1
  done
  fail "the window did not become $1 pixels high (it is $HEIGHT)"
}

# Prints a visible top-level window other than the ones in $@, within 10 s.
new_window() {
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      local known=false
      for k in "$@"; do [ "$w" = "$k" ] && known=true; done
      $known || { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Makes a home of its own under HOME_DIR and sets home_env to its variables, for
# `env "${home_env[@]}" COMMAND...` (env execs COMMAND, so $! of a background start is
# the command's process): HOME, the XDG folders and a private TMPDIR (0700), so that
# the program's registry store, log, downloads and default program folder stay there.
# The display's X authority is kept.
private_home() {
  local home=$1
  mkdir -p "$home/tmp"
  chmod 700 "$home" "$home/tmp"
  home_env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state"
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" TMPDIR="$home/tmp"
    XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}")
}
