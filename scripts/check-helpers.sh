# Helpers of the outside checks (sourced, not run): counted results and seeded machine roots.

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
