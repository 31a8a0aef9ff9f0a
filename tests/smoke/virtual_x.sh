# Sourced by the smoke tests. start_virtual_x SCREEN starts a virtual X server
# of their own (it picks a free display number itself) with a screen of
# WIDTHxHEIGHTxDEPTH and exports DISPLAY; stop_virtual_x ends it.
start_virtual_x() {
  x_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$x_display_file" 2>/dev/null &
  x_server=$!
  for _ in $(seq 100); do [ -s "$x_display_file" ] && break; sleep 0.05; done
  [ -s "$x_display_file" ] || { echo "no virtual X server"; stop_virtual_x; return 1; }
  export DISPLAY=:$(head -n 1 "$x_display_file")
}
stop_virtual_x() { kill $x_server 2>/dev/null || true; wait $x_server 2>/dev/null || true; rm -f "$x_display_file"; }
