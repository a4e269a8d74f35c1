# Helpers of the outside checks (sourced, not run): counted results, seeded machine roots and the
# program started on one.

failures=0
# check DESCRIPTION CONDITION: evaluates the condition and reports it; a failure is counted.
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; failures=$((failures + 1)); fi; }

# hive MACHINE-ROOT SECTIONS: the root's HKEY_LOCAL_MACHINE hive holds just these sections (the
# text of a registry export, one line per line; the file gets the export's header and CRLF ends).
hive() {
  mkdir -p "$1/registry"
  { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; printf '%s' "$2" | sed 's/$/\r/'; } \
    >"$1/registry/HKEY_LOCAL_MACHINE.reg"
  chmod 600 "$1/registry/HKEY_LOCAL_MACHINE.reg"
}

# start_program MACHINE-ROOT [ARGUMENTS...]: starts $program on that root with /DEBUG
# /Profile=Studio and the arguments, offscreen unless $on_display is set (then on $DISPLAY), and
# waits until its services are shown; $pid is the program's.
start_program() {
  local root=$1; shift
  if [ -n "${on_display:-}" ]; then
    KESTRUNE_ROOT="$root" "$program" /DEBUG /Profile=Studio "$@" >"$root/out.txt" 2>&1 &
  else
    KESTRUNE_ROOT="$root" QT_QPA_PLATFORM=offscreen "$program" /DEBUG /Profile=Studio "$@" >"$root/out.txt" 2>&1 &
  fi
  pid=$!
  for _ in $(seq 100); do
    grep -qs "Shown Services OK" "$root"/DebugFiles/*.log && return 0
    sleep 0.1
  done
  echo "the program did not start"; cat "$root/out.txt"; return 1
}
# stop_program: ends the program that start_program started.
stop_program() {
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
}
