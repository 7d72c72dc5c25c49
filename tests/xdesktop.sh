#!/usr/bin/env bash
# A private X desktop for the window tests: an Xvfb screen of 1366 x 768 on a
# free display with the openbox window manager, so that windows are framed,
# placed and maximised as on an operator's desktop.
#   xdesktop.sh start STATE_DIR        -> writes STATE_DIR/display (":N")
#   xdesktop.sh stop STATE_DIR
#   xdesktop.sh run STATE_DIR CMD...   -> runs CMD on that display (xcb platform)
set -euo pipefail
cmd=$1; state=$2

case "$cmd" in
start)
  if [ -f "$state/xvfb.pid" ]; then bash "$0" stop "$state" || true; fi
  rm -rf "$state"; mkdir -p "$state"
  command -v Xvfb >/dev/null || { echo "Xvfb not found (Debian package xvfb)" >&2; exit 1; }
  command -v openbox >/dev/null || { echo "openbox not found (Debian package openbox)" >&2; exit 1; }
  # Xvfb chooses a free display itself and tells its number on a pipe.
  exec 3> "$state/displayfd"
  setsid Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset \
    </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! > "$state/xvfb.pid"
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$state/displayfd" ] && break
    sleep 0.1
  done
  number=$(tr -dc '0-9' < "$state/displayfd")
  [ -n "$number" ] || { cat "$state/xvfb.log" >&2; bash "$0" stop "$state"; exit 1; }
  display=":$number"
  # openbox's own configuration only, whatever the calling user has set up.
  mkdir -p "$state/home"
  DISPLAY=$display HOME="$state/home" XDG_CONFIG_HOME="$state/home" \
    setsid openbox --sm-disable </dev/null >"$state/openbox.log" 2>&1 &
  echo $! > "$state/openbox.pid"
  # The window manager is running once it announces itself on the root window.
  for _ in $(seq 1 100); do
    if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      echo "$display" > "$state/display"
      echo "X desktop with openbox on $display"
      exit 0
    fi
    sleep 0.1
  done
  cat "$state/openbox.log" >&2 || true
  bash "$0" stop "$state"
  exit 1
  ;;
stop)
  for p in openbox xvfb; do
    if [ -f "$state/$p.pid" ]; then
      kill "$(cat "$state/$p.pid")" 2>/dev/null || true
      rm -f "$state/$p.pid"
    fi
  done
  rm -f "$state/display"
  ;;
run)
  shift 2
  [ -f "$state/display" ] || { echo "no X desktop running in $state" >&2; exit 1; }
  DISPLAY=$(cat "$state/display") QT_QPA_PLATFORM=xcb exec "$@"
  ;;
*) echo "usage: xdesktop.sh start|stop STATE_DIR | run STATE_DIR CMD..." >&2; exit 2 ;;
esac
