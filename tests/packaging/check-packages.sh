#!/usr/bin/env bash
# Builds the two Debian packages from an already built folder and checks them:
#   check-packages.sh BUILD_DIR [CPACK]
# Nothing is installed on the machine: the server package is unpacked into a scratch root and
# its server started from there with the packaged configuration (data folder and address
# given on the command line), and must answer the health call.
set -uo pipefail
build="$(realpath "$1")"
cpack="${2:-cpack}"
scratch="$(mktemp -d)"
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# ---- build ---------------------------------------------------------------------------------
for t in appserver/server/zvk-appserver tools/zvk-sql/zvk-sql src/shell/zvk-client; do
  [ -x "$build/$t" ] || { echo "FAIL: $t is not built in $build" >&2; exit 1; }
done
( cd "$build" && "$cpack" -G DEB -B "$scratch/cpack" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ) \
  || { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
server_deb="$(ls "$scratch"/cpack/zvk-appserver_*.deb 2>/dev/null | head -1)"
client_deb="$(ls "$scratch"/cpack/zvk-client_*.deb 2>/dev/null | head -1)"
[ -f "$server_deb" ] && [ -f "$client_deb" ] || { ls -l "$scratch/cpack" >&2; echo "FAIL: packages missing" >&2; exit 1; }

# ---- file lists ----------------------------------------------------------------------------
dpkg-deb -c "$server_deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/server.files"
dpkg-deb -c "$client_deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/client.files"
expect() { # list path...
  local list="$1"; shift
  for p in "$@"; do grep -qx -- "$p" "$scratch/$list.files" || fail "$list package lacks $p"; done
}
refuse() { # list regex why
  if grep -E -- "$2" "$scratch/$1.files" >"$scratch/hits"; then fail "$1 package holds $3: $(tr '\n' ' ' <"$scratch/hits")"; fi
}
expect server /usr/bin/zvk-appserver /usr/bin/zvk-sql /etc/zvk/appserver.conf /usr/share/doc/zvk-appserver/server.md
for u in zvk-appserver.service zvk-appserver-backup.service zvk-appserver-backup.timer; do
  grep -Eqx "(/usr)?/lib/systemd/system/$u" "$scratch/server.files" || fail "server package lacks the unit $u"
done
grep -q '^/usr/share/zvk-appserver/schema/.*\.sql$' "$scratch/server.files" || fail "server package lacks the schema scripts"
expect client /usr/bin/zvk-client /usr/share/applications/zvk-client.desktop \
  /usr/share/icons/hicolor/scalable/apps/zvk-client.svg /usr/share/zvk-client/fonts/zvk-fonts.conf
refuse server 'zvk-client|\.desktop$' "client files"
refuse client 'zvk-appserver|zvk-sql|/etc/' "server files"
# Debian provides the libraries and fonts: nothing of them is bundled.
refuse server '\.so(\.[0-9]+)*$|\.ttf$|\.otf$' "bundled libraries or fonts"
refuse client '\.so(\.[0-9]+)*$|\.ttf$|\.otf$' "bundled libraries or fonts"
# The configuration may hold secrets: not readable by everybody.
conf_mode="$(dpkg-deb -c "$server_deb" | awk '$NF=="./etc/zvk/appserver.conf"{print $1}')"
[ "${conf_mode:7:1}" = "-" ] || fail "appserver.conf is readable by everybody ($conf_mode)"

# ---- control fields ------------------------------------------------------------------------
server_depends="$(dpkg-deb -f "$server_deb" Depends)"
client_depends="$(dpkg-deb -f "$client_deb" Depends)"
# From the shared libraries the programs link (dpkg-shlibdeps), beside the declared ones.
for d in 'libqt6core6' 'libsqlite3-0' 'libc6' 'adduser'; do
  grep -q "$d" <<<"$server_depends" || fail "zvk-appserver Depends lacks $d: $server_depends"
done
for d in 'libqt6widgets6' 'libqt6network6' 'libc6' 'fonts-dejavu-core'; do
  grep -q "$d" <<<"$client_depends" || fail "zvk-client Depends lacks $d: $client_depends"
done
[ "$(dpkg-deb -f "$server_deb" Package)" = zvk-appserver ] || fail "server package name"
[ "$(dpkg-deb -f "$client_deb" Package)" = zvk-client ] || fail "client package name"
dpkg-deb -e "$server_deb" "$scratch/control"
grep -qx /etc/zvk/appserver.conf "$scratch/control/conffiles" || fail "appserver.conf is no conffile"
for s in postinst prerm postrm; do [ -x "$scratch/control/$s" ] || fail "maintainer script $s missing"; done
bash -n "$scratch/control/postinst" || fail "postinst does not parse"

# ---- unpacked: units and the server itself ---------------------------------------------------
root="$scratch/root"
dpkg-deb -x "$server_deb" "$root"
dpkg-deb -x "$client_deb" "$root"
# The units name the installed program; copies point at the unpacked one so that verify
# checks everything else (syntax, dependencies, the other commands) on this machine.
mkdir -p "$scratch/units"
for u in zvk-appserver.service zvk-appserver-backup.service zvk-appserver-backup.timer; do
  f="$(ls "$root"/usr/lib/systemd/system/$u "$root"/lib/systemd/system/$u 2>/dev/null | head -1)"
  [ -f "$f" ] || { fail "unit $u not unpacked"; continue; }
  sed "s|/usr/bin/zvk-appserver|$root/usr/bin/zvk-appserver|g" "$f" >"$scratch/units/$u"
done
if ! SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$scratch"/units/* >"$scratch/verify.log" 2>&1 \
   || [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log" >&2
  fail "systemd-analyze verify"
fi
desktop_exec="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/zvk-client.desktop")"
[ -x "$root/usr/bin/$(basename "$desktop_exec")" ] || fail "the menu entry runs $desktop_exec, which is not packaged"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$root/usr/bin/zvk-appserver" --config "$root/etc/zvk/appserver.conf" --data "$scratch/data" \
  --listen "127.0.0.1:$port" >"$scratch/server.log" 2>&1 &
server_pid=$!
# curl waits for the server to listen (connection refused is retried).
health="$(curl -s --retry 120 --retry-connrefused --retry-delay 1 --max-time 10 \
  -H 'Accept: application/cbor' "http://127.0.0.1:$port/api/health" | od -An -c | tr -d ' \n')"
grep -q 'statusbok' <<<"$health" || { cat "$scratch/server.log" >&2; fail "the packaged server does not answer health ($health)"; }
[ -n "$(ls "$scratch/data" 2>/dev/null)" ] || fail "the packaged server did not create its databases in the given data folder"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages checked: $(basename "$server_deb") $(basename "$client_deb")"
