#!/usr/bin/env bash
# Builds both Debian packages with cpack into a temporary folder and holds
# them to what Debian's own tools accept: lintian without errors, the
# AppStream metadata and the desktop entry valid, the service unit verified,
# the server package free of the game and of SDL and the drawing libraries
# (the replays' verifier links the round's SDL-free simulation) but declaring
# every library it links, with the drawings the verifier needs, and the unit's
# start line taking the shipped settings.
# Usage: check_packages.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
src="$2"

for tool in cpack lintian appstreamcli desktop-file-validate systemd-analyze dpkg-deb; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (tools/test installs lintian, appstream, desktop-file-utils, systemd)"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
game="$(ls "$work"/orchard_*.deb)"
rankd="$(ls "$work"/orchard-rankd_*.deb)"

for deb in "$game" "$rankd"; do
  echo "== lintian $(basename "$deb")"
  lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors on $(basename "$deb")"
done

dpkg-deb -x "$game" "$work/game"
dpkg-deb -x "$rankd" "$work/rankd"

echo "== AppStream and desktop entry"
metainfo="$(ls "$work"/game/usr/share/metainfo/*.metainfo.xml)"
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli rejects $(basename "$metainfo")"
desktop_id="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
[ -f "$work/game/usr/share/applications/$desktop_id" ] || fail "the launchable $desktop_id is not in the package"
desktop-file-validate "$work/game/usr/share/applications/$desktop_id" || fail "desktop-file-validate rejects $desktop_id"
# The screenshots are the README's pictures, published beside it.
for shot in $(sed -n 's:.*<image[^>]*>[^<]*/\([^/<]*\)</image>.*:\1:p' "$metainfo"); do
  [ -f "$src/docs/$shot" ] || fail "screenshot $shot is not in docs/"
done

echo "== systemd unit"
unit="$work/rankd/usr/lib/systemd/system/orchard-rankd.service"
[ -f "$unit" ] || fail "no orchard-rankd.service in the server package"
# Documentation=man: is checked with man(1), which finds the page in the package.
MANPATH="$work/rankd/usr/share/man" systemd-analyze verify "$unit" || fail "systemd-analyze rejects the unit"
# Exposure runs 0 to 10 (--threshold counts tenths): the unit scores 1.1,
# mostly for the network it needs; dropping a few sandbox lines takes it past 2.
MANPATH="$work/rankd/usr/share/man" systemd-analyze security --offline=true --threshold=20 "$unit" >"$work/security.log" 2>&1 ||
  { tail -1 "$work/security.log"; fail "the unit's sandbox is weaker than it was"; }
for key in DynamicUser=yes StateDirectory=orchard-rankd NoNewPrivileges=yes ProtectSystem=strict PrivateTmp=yes \
  RestrictAddressFamilies= EnvironmentFile=-/etc/default/orchard-rankd; do
  grep -q "^$key" "$unit" || fail "the unit lacks $key"
done

echo "== what each package holds"
depends="$(dpkg-deb -f "$rankd" Depends)"
echo "orchard-rankd depends on: $depends"
if grep -Eiq '(^|[ ,])orchard([ ,(]|$)' <<<"$depends"; then fail "orchard-rankd pulls in the game"; fi
drawing='libsdl2|librsvg|libcairo|libthai|libcurl|libharfbuzz|libfreetype'
if grep -Eiq "(^|[ ,|])($drawing)" <<<"$depends"; then fail "orchard-rankd pulls in SDL or a drawing library"; fi
if readelf -d "$work/rankd/usr/bin/orchard-rankd" | grep -Eiq "NEEDED.*\[($drawing)"; then
  fail "orchard-rankd links SDL or a drawing library"
fi
# Every shared library the binary needs comes from a package it depends on.
depends_names="$(tr ',|' '\n\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ :].*//')"
for lib in $(readelf -d "$work/rankd/usr/bin/orchard-rankd" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path="$(ldconfig -p | sed -n "s/^[[:space:]]*$lib (.*) => //p" | head -1)"
  real="$(readlink -f "$path")"
  # (with a merged /usr the package may list /lib where the file is under /usr/lib)
  owner="$({ dpkg -S "$real" || dpkg -S "${real#/usr}"; } 2>/dev/null | head -1 | cut -d: -f1 || true)"
  if [ -z "$owner" ]; then
    fail "no installed package holds $lib"
  elif ! grep -qxF "$owner" <<<"$depends_names"; then
    fail "orchard-rankd links $lib ($owner) without depending on it"
  fi
done
assets="$(sed -n 's/^Environment=ORCHARD_ASSETS=//p' "$unit")"
[ -n "$assets" ] && ls "$work/rankd$assets"/sprites/fruits/*.svg >/dev/null 2>&1 ||
  fail "the unit's ORCHARD_ASSETS ($assets) holds none of the drawings the verifier sizes pieces from"
[ -x "$work/game/usr/games/orchard" ] || fail "no /usr/games/orchard in the game's package"
[ -x "$work/rankd/usr/bin/orchard-rankd" ] || fail "no orchard-rankd binary in its package"
[ ! -e "$work/rankd/usr/games" ] && [ ! -e "$work/rankd/usr/share/orchard" ] || fail "the server package carries the game"
[ -z "$(find "$work/game" -name 'orchard-rankd*')" ] || fail "the game package carries the server"
dpkg-deb --ctrl-tarfile "$rankd" | tar -xO ./conffiles | grep -qx /etc/default/orchard-rankd ||
  fail "/etc/default/orchard-rankd is not a conffile"

echo "== the unit's start line with the shipped settings"
# systemd joins the continued lines and turns $$ into $; the shell script
# inside the quotes then runs as the service would.
script="$(sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | sed -e 's/^ExecStart=//' -e 's/\\$//' | tr -d '\n' |
  sed -e "s/^[^']*'//" -e "s/'$//" -e 's/\$\$/$/g' -e "s:/usr/bin/orchard-rankd:$work/rankd/usr/bin/orchard-rankd:")"
run_start() {
  env -i PATH=/usr/bin:/bin LISTEN=127.0.0.1:8080 DB=sqlite:/var/lib/orchard-rankd/rank.db TIME_ZONE=UTC \
    timeout 10 sh -c "set -a; . '$work/rankd/etc/default/orchard-rankd'; $1; set +a; $script"
}
# Each setting against what orchard-rankd says of it: the settings that parse
# stop at --help; the others must come back as the flag's own complaint,
# which proves the line handed them over rather than dropping them.
# A case that wrongly got past the checks serves from the temporary folder,
# never from /var/lib, and is stopped by the timeout.
while IFS='|' read -r settings expect; do
  [ "$expect" = usage ] || settings="DB=sqlite:$work/rank.db; LISTEN=127.0.0.1:0; $settings"
  if run_start "$settings" >"$work/start.out" 2>&1; then status=0; else status=$?; fi
  if [ "$expect" = usage ]; then
    [ "$status" -eq 0 ] && grep -q '^usage: orchard-rankd' "$work/start.out" ||
      { cat "$work/start.out"; fail "the start line fails with: $settings"; }
  else
    [ "$status" -ne 0 ] && grep -qF -- "$expect" "$work/start.out" ||
      { cat "$work/start.out"; fail "with $settings the server did not say: $expect"; }
  fi
done <<'CASES'
OPTIONS=--help|usage
DB=postgresql://orchard@127.0.0.1/orchard; REDIS=redis://127.0.0.1:1; OPTIONS=--help|usage
METRICS_FROM=10.0.0.0/8,192.0.2.7; OPTIONS='--rate-limit 20 --help'|usage
TIME_ZONE=Not/AZone|unknown time zone Not/AZone
LISTEN=nowhere|--listen wants HOST:PORT
REDIS=redis://127.0.0.1:1|go with --db postgresql://
TLS_CERT=/etc/ssl/certs/x.pem|--tls-cert and --tls-key go together
METRICS_FROM=10.0.0.0/33|--metrics-from: not an address or CIDR range
OPTIONS='--rate-limit lots'|--rate-limit wants a number
CASES

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all package checks passed"
