#!/usr/bin/env bash
# Checks the HTTP and streaming-server outputs from outside, with the real program on a private
# machine root: an HTTP output reaches a recording server on 127.0.0.2 through Debian's squid
# (stock rules, http_proxy set for the program), with its Basic value and without its password
# in the log; a streaming-server output sets the title of an icecast2 mount. Each change of the
# now-playing file reaches both.
# Run it in a network namespace of its own (the peers take fixed ports there):
#   unshare --net bash -c 'ip link set lo up; bash scripts/web-outputs-check.sh [build folder]'
set -euo pipefail
build=${1:-build}
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
chmod 777 "$work"
pid="" peers=()
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  for p in "${peers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"; [ -n "${KEEP:-}" ] && echo "kept $work"
}
trap cleanup EXIT
source "$(dirname "$0")/check-helpers.sh"
scramble() {  # the stored form of a password
  python3 -c 'import sys
k=b"Kv7#pQ2m!Zr9&yT4"; t=sys.argv[1]
print("".join(chr(32+((37+11*(i%95)+k[i%16])%95-(ord(c)-32))%95) if 32<=ord(c)<=126 else c for i,c in enumerate(t)))' "$1"
}

# squid: the stock configuration, its own folders, port 3128 in this namespace
mkdir -p "$work/squid" && chown proxy:proxy "$work/squid"
grep -v -e '^http_port ' -e '^coredump_dir ' /etc/squid/squid.conf >"$work/squid/squid.conf"
printf 'http_port 127.0.0.1:3128\npid_filename %s/squid.pid\naccess_log stdio:%s/access.log\ncache_log %s/cache.log\ncoredump_dir %s\npinger_enable off\nshutdown_lifetime 0 seconds\n' \
  "$work/squid" "$work/squid" "$work/squid" "$work/squid" >>"$work/squid/squid.conf"
/usr/sbin/squid -N -f "$work/squid/squid.conf" & peers+=($!)
# the recording server, on another loopback address
python3 "$here/tests/outputs/shared/web_test_server.py" --host 127.0.0.2 --port 8080 --log "$work/requests.log" \
  >"$work/server.txt" 2>&1 & peers+=($!)
# icecast2 with a source on /mystream
cat >"$work/icecast.xml" <<XML
<icecast><location>test</location><admin>test@localhost</admin>
<limits><clients>20</clients><sources>2</sources></limits>
<authentication><source-password>hack&amp;me</source-password><admin-user>admin</admin-user><admin-password>adm</admin-password></authentication>
<hostname>127.0.0.1</hostname><listen-socket><port>8000</port><bind-address>127.0.0.1</bind-address></listen-socket>
<paths><basedir>$work</basedir><logdir>$work</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
<logging><accesslog>icecast-access.log</accesslog><errorlog>icecast-error.log</errorlog><loglevel>3</loglevel></logging></icecast>
XML
chmod 644 "$work/icecast.xml"
setpriv --reuid=icecast2 --regid="$(id -g icecast2)" --clear-groups /usr/bin/icecast2 -c "$work/icecast.xml" >"$work/icecast.txt" 2>&1 &
peers+=($!)
for _ in $(seq 100); do
  grep -qs "Accepting HTTP Socket connections" "$work/squid/cache.log" && grep -qs READY "$work/server.txt" &&
    curl -s --noproxy '*' -o /dev/null http://127.0.0.1:8000/status-json.xsl && break
  sleep 0.1
done
python3 "$here/tests/outputs/shared/icecast_source.py" --port 8000 --mount /mystream --password 'hack&me' \
  >"$work/source.txt" 2>&1 & peers+=($!)
sleep 1
title() { curl -s --noproxy '*' http://127.0.0.1:8000/status-json.xsl | python3 -c 'import json,sys
s=json.load(sys.stdin)["icestats"].get("source",{}); s=s if isinstance(s,dict) else s[0]; print(s.get("title",""))'; }

current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'
root="$work/root"
np="$root/nowplaying.txt"
mkdir -p "$root/OlvaneKIV4"
printf '[KIVSource]\r\nItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\n' >"$root/OlvaneKIV4/Generic.ini"
hive "$root" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio Web\"
\"InfoSourceType\"=dword:00000033
\"InfoSourceFileName\"=\"$np\"

[$current\\Service1\\HTTP]
\"NumberOutputs\"=dword:00000001

[$current\\Service1\\HTTP\\Output1]
\"ServerName\"=\"127.0.0.2\"
\"ServerPort\"=dword:00001f90
\"URL\"=\"/nowplaying\"
\"SimpleTextFormat\"=\"?t=<KIV_NOW_ITEMTITLE>\"
\"UseAuthentication\"=dword:00000001
\"HTTPUsername\"=\"studio\"
\"HTTPPassword\"=\"$(scramble 's3cret-pw')\"

[$current\\Service1\\Encoder]
\"NumberOutputs\"=dword:00000001

[$current\\Service1\\Encoder\\Output1]
\"EncoderType\"=dword:00000003
\"CastServerName\"=\"127.0.0.1\"
\"CastServerPort\"=dword:00001f40
\"CastMountPoint\"=\"/mystream\"
\"CastServerPassword\"=\"$(scramble 'hack&me')\"
\"SimpleTextFormat\"=\"<KIV_NOW_ITEMTITLE>\"
"
printf 't=Night Bus|\r\n' >"$np"
# The proxy for what is elsewhere; the streaming server on this machine is reached directly.
export http_proxy=http://127.0.0.1:3128 no_proxy=127.0.0.1,localhost
start_program "$root"
sent=0
for title in "Night Bus" "Harbour Lights & Co"; do
  printf 't=%s|\r\n' "$title" >"$np"
  encoded=$(python3 -c 'import sys,urllib.parse; print(urllib.parse.quote_plus(sys.argv[1]))' "$title")
  before=$(date +%s%N)
  for _ in $(seq 100); do
    grep -qs "t=$encoded\"" "$work/requests.log" && [ "$(title)" = "$title" ] && break
    sleep 0.05
  done
  echo "     '$title' at the server and on the mount after $(( ($(date +%s%N) - before) / 1000000 )) ms"
  check "the HTTP output's GET for '$title' went through squid in absolute form (squid logs it without query)" \
    '[ "$(grep -c "GET http://127.0.0.2:8080/nowplaying? " "$work/squid/access.log")" = "$((++sent))" ] &&
     grep -q "t=$encoded\"" "$work/requests.log"'
  check "icecast2 shows '$title'" '[ "$(title)" = "$title" ]'
done
check "the server saw squid's Via and the Basic value" \
  'grep -q "\"Via\", \"1.1 [^\"]*(squid" "$work/requests.log" && grep -q "Basic $(printf studio:s3cret-pw | base64)" "$work/requests.log"'
check "the streaming server was reached directly (no_proxy)" '! grep -q ":8000/" "$work/squid/access.log"'
check "no password in the debug log" '! grep -q -e "s3cret" -e "hack&me" -e "hack%26me" "$root"/DebugFiles/*.log'
grep -h "Start cHTTPOutput:hHTTPReq_OnResponseStart\|Start cEncoderOutput:hHTTPReq_OnResponseStart" "$root"/DebugFiles/*.log | sed 's/^/     log: /' | head -4
echo "     squid:"; sed 's/^/       /' "$work/squid/access.log"
stop_program
[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures checks failed"; exit 1; }
