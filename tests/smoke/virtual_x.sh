# Sourced by the smoke tests. start_virtual_x SCREEN starts a virtual X server
# of their own (it picks a free display number itself) with a screen of
# WIDTHxHEIGHTxDEPTH and exports DISPLAY; stop_virtual_x ends it.
# The server does not reset when its last client leaves: a test's probe that
# looks before the program has connected would otherwise make the server
# reset just as the program connects, and the program find no display.
start_virtual_x() {
  x_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$x_display_file" 2>/dev/null &
  x_server=$!
  for _ in $(seq 100); do [ -s "$x_display_file" ] && break; sleep 0.05; done
  [ -s "$x_display_file" ] || { echo "no virtual X server"; stop_virtual_x; return 1; }
  export DISPLAY=:$(head -n 1 "$x_display_file")
}
stop_virtual_x() { kill $x_server 2>/dev/null || true; wait $x_server 2>/dev/null || true; rm -f "$x_display_file"; }

# Up to 20 seconds for the program's window to be there. xdotool's own wait
# gives up on an X error when a window that it looks at goes away meanwhile,
# as windows do while a program starts: the look is then repeated.
wait_for_program_window() {
  local deadline=$((SECONDS + 20))
  until xdotool search "$@" --name '^morvane v1\.00$' >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || { echo "no window of the program"; return 1; }
    sleep 0.05
  done
}
