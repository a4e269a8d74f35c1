#!/usr/bin/env bash
# Checks the File/FTP output from outside, with the real program on a private machine root and
# one service of five FTP outputs, driven by its now-playing file:
#   1. vsftpd whose upload folder is a full file system: its "451" refusal with its text shows in
#      the output's status at once;
#   2. pyftpdlib: the page arrives whole on each change;
#   3. a server that closes the connection at once: the failure shows at once;
#   4. a server that takes the connection and never answers: "Connecting", then the failure with
#      its cause within the connection time-out (30 s);
#   5. a server that logs on and never answers STOR: "Waiting for server", then the failure with
#      its cause within the reply time-out (60 s);
# and no password of an output is in the debug log.
# Run it as root in a network namespace of its own (the peers take fixed ports there):
#   unshare --net bash -c 'ip link set lo up; bash scripts/ftp-output-check.sh [build folder] [shots folder]'
# With a shots folder the program runs on an Xvfb of its own and a screenshot of the service
# window is taken in each state.
set -euo pipefail
build=${1:-build}
shots=${2:-}
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pid="" peers=() mounted=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  for p in "${peers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$mounted" ] && umount "$mounted"
  [ -n "${KEEP:-}" ] || rm -rf "$work"; [ -n "${KEEP:-}" ] && echo "kept $work"
}
trap cleanup EXIT
source "$(dirname "$0")/check-helpers.sh"
scramble() {  # the stored form of a password
  python3 -c 'import sys
k=b"Kv7#pQ2m!Zr9&yT4"; t=sys.argv[1]
print("".join(chr(32+((37+11*(i%95)+k[i%16])%95-(ord(c)-32))%95) if 32<=ord(c)<=126 else c for i,c in enumerate(t)))' "$1"
}
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
# wait_for SECONDS CONDITION: true once the condition holds, false when the time is up.
wait_for() {
  local until=$(( $(date +%s%N) + $1 * 1000000000 ))
  until eval "$2"; do [ "$(date +%s%N)" -lt "$until" ] || return 1; sleep 0.05; done
}
shot() {
  [ -n "$shots" ] || return 0
  import -display "$DISPLAY" -window root "$shots/$1.png"
  echo "     screenshot: $shots/$1.png"
}

# vsftpd, anonymous uploads into "pub", a full tmpfs
anon="$work/vsftpd/anon"
mkdir -p "$anon/pub" "$work/vsftpd/empty"
chmod 755 "$work/vsftpd" "$anon" "$work/vsftpd/empty"
mount -t tmpfs -o size=256k tmpfs "$anon/pub" && mounted="$anon/pub"
dd if=/dev/zero of="$anon/pub/filler" bs=4k 2>/dev/null || true
chown ftp:ftp "$anon/pub"
cat >"$work/vsftpd/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=2121
background=NO
anonymous_enable=YES
local_enable=NO
anon_root=$anon
no_anon_password=YES
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
secure_chroot_dir=$work/vsftpd/empty
ftp_username=ftp
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
syslog_enable=NO
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=$work/vsftpd/vsftpd.log
pasv_enable=YES
CONF
/usr/sbin/vsftpd "$work/vsftpd/vsftpd.conf" >"$work/vsftpd/out.txt" 2>&1 & peers+=($!)
# pyftpdlib
mkdir -p "$work/pyftpd"
/usr/bin/python3 "$here/tests/support/ftp_test_server.py" --root "$work/pyftpd" --user studio --password 'py-s3cret' \
  --port 2122 --log "$work/pyftpd.log" >"$work/pyftpd.txt" 2>&1 & peers+=($!)
# the bare servers: one that hangs up at once, one that never answers
/usr/bin/python3 "$here/tests/support/ftp_refusing_server.py" --mode hangup --log "$work/hangup.log" \
  >"$work/hangup.txt" 2>&1 & peers+=($!)
/usr/bin/python3 "$here/tests/support/ftp_refusing_server.py" --mode mute --log "$work/mute.log" \
  >"$work/mute.txt" 2>&1 & peers+=($!)
/usr/bin/python3 "$here/tests/support/ftp_refusing_server.py" --mode silent-stor --log "$work/stor.log" \
  >"$work/stor.txt" 2>&1 & peers+=($!)
wait_for 10 'grep -qs READY "$work/pyftpd.txt" && grep -qs READY "$work/hangup.txt" && grep -qs READY "$work/mute.txt" &&
  grep -qs READY "$work/stor.txt" &&
  curl -s -o /dev/null ftp://127.0.0.1:2121/' || { echo "the servers did not start"; exit 1; }
hangup_port=$(awk '{print $2}' "$work/hangup.txt")
mute_port=$(awk '{print $2}' "$work/mute.txt")
stor_port=$(awk '{print $2}' "$work/stor.txt")

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  Xvfb :57 -screen 0 1280x900x24 >"$work/xvfb.txt" 2>&1 & peers+=($!)
  export DISPLAY=:57
  wait_for 10 'xdpyinfo >/dev/null 2>&1' || { echo "Xvfb did not start"; exit 1; }
  on_display=1
fi

current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'
root="$work/root"
np="$root/nowplaying.txt"
mkdir -p "$root/OlvaneKIV4" "$root/pages"
printf '[KIVSource]\r\nItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\n' >"$root/OlvaneKIV4/Generic.ini"
printf 'Now: <KIV_NOW_ITEMTITLE>\n' >"$root/pages/page.tpl"
output() {  # output NUMBER PORT USER PASSWORD DESTINATION
  printf '[%s\\Service1\\FileFTP\\Output%s]\n"UseFTPServer"=dword:00000001\n"FTPServerName"="127.0.0.1"\n' "$current" "$1"
  printf '"FTPServerPort"=dword:%08x\n"FTPUsername"="%s"\n"FTPPassword"="%s"\n"FTPPassiveMode"=dword:00000001\n' \
    "$2" "$3" "$(scramble "$4")"
  printf '"NumberFiles"=dword:00000001\n\n[%s\\Service1\\FileFTP\\Output%s\\File1]\n' "$current" "$1"
  printf '"SourceFileName"="%s"\n"DestinationFileName"="%s"\n"AddNoCache"=dword:00000000\n\n' "$root/pages/page.tpl" "$5"
}
hive "$root" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio FTP\"
\"InfoSourceType\"=dword:00000033
\"InfoSourceFileName\"=\"$np\"

[$current\\Service1\\FileFTP]
\"NumberOutputs\"=dword:00000005
\"UpdateInterval\"=dword:00000000

$(output 1 2121 anonymous 'vs-s3cret' pub/page.txt)
$(output 2 2122 studio 'py-s3cret' page.txt)
$(output 3 "$hangup_port" studio 'hu-s3cret' page.txt)
$(output 4 "$mute_port" studio 'mu-s3cret' page.txt)
$(output 5 "$stor_port" studio 'st-s3cret' page.txt)
"
logs() { cat "$root"/DebugFiles/*.log 2>/dev/null; }
logged() { logs | grep -qF -- "$1"; }  # the log holds this text (its line ends written as \n)
hung_up='Couldn'"'"'t connect To Server : \n\nFailure when receiving data from the peer'
no_greeting='Couldn'"'"'t connect To Server : \n\nTimeout was reached: the server sent no greeting within 30 s'
refused='Output Status is not OK:Couldn'"'"'t upload file to temp file : \n\n451 Failure writing to local file.'
no_reply='Couldn'"'"'t upload file to temp file : \n\nTimeout was reached: no reply from the server within 60 s after STOR'

printf 't=Night Bus|\r\n' >"$np"
start_program "$root"

# The outputs are connected one after the other before any page goes up, so the silent servers
# hold up the others: the checks follow the update as it goes.
before=$(date +%s%N)
wait_for 5 'logs | grep -q "Couldn.t connect to FTP server"' || true
echo "     the hang-up after $(ms_since "$before") ms"
check "the server that hung up gave a failure at once" \
  'logged "$hung_up"'
check "the silent server has the program's connection" \
  'wait_for 5 "ss -tnH state established \"( dport = :$mute_port )\" | grep -q ."'
sleep 1  # let the window paint the rows
shot 1-silent-connecting
wait_for 40 'logs | grep -q "no greeting"' || true
echo "     the silent server given up on after $(ms_since "$before") ms"
check "the silent server fails with its cause within the time-out" \
  'logged "$no_greeting"'
wait_for 5 'grep -qs "^Now: Night Bus$" "$work/pyftpd/page.txt"' || true
echo "     'Night Bus' at pyftpdlib after $(ms_since "$before") ms"
check "pyftpdlib has the whole page" '[ "$(cat "$work/pyftpd/page.txt" 2>/dev/null)" = "Now: Night Bus" ]'
check "vsftpd refused the upload with 451" 'grep -q "451 Failure writing to local file" "$work/vsftpd/vsftpd.log"'
check "the 451 refusal and its text are the output's status" \
  'logged "$refused"'
check "the server that is silent after STOR has it" 'wait_for 5 "grep -q \"CMD STOR\" \"$work/stor.log\""'
sleep 1
shot 2-stor-waiting
wait_for 70 'logs | grep -q "no reply from the server"' || true
echo "     the silent STOR given up on after $(ms_since "$before") ms"
check "the silent STOR fails with its cause within the time-out" \
  'logged "$no_reply"'
sleep 1
shot 3-all-failed
if [ -n "$shots" ]; then  # the full text behind "(Click for Details)" of the output that hung up
  xdotool mousemove 735 158 click 1
  sleep 1
  shot 3-details-of-the-hang-up
  xdotool key Escape
fi
logs | grep -e "Couldn.t" -e "Output Status is not OK" | sed 's/^/     log: /'

# ---- the second item ----
printf 't=Harbour Lights & Co|\r\n' >"$np"
before=$(date +%s%N)
wait_for 45 'grep -qs "^Now: Harbour Lights & Co$" "$work/pyftpd/page.txt"' || true
echo "     'Harbour Lights & Co' at pyftpdlib after $(ms_since "$before") ms"
check "pyftpdlib has the whole new page" '[ "$(cat "$work/pyftpd/page.txt" 2>/dev/null)" = "Now: Harbour Lights & Co" ]'
check "no temporary file is left at pyftpdlib" '[ "$(ls "$work/pyftpd" | grep -v "^readonly$")" = "page.txt" ]'
sleep 1
shot 4-second-item
check "no password in the debug log" '! logs | grep -q -e "s3cret"'
check "no password in the server logs but that of the bare servers" \
  '! grep -q "s3cret" "$work/vsftpd/vsftpd.log" "$work/pyftpd.log" "$work/mute.log"'
stop_program
[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures checks failed"; exit 1; }
