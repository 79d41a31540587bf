#!/usr/bin/env bash
# The files a desktop reads are valid: the desktop entry, the MIME type, the AppStream metainfo,
# the icons, and the manual pages the programs print (rendered by man without a warning).
#   check_desktop_files.sh DATA_DIR GENERATED_DIR
set -euo pipefail
data="$1"
generated="$2"
status=0
check() {
  local what="$1"
  shift
  if ! output="$("$@" 2>&1)" || [ -n "$output" ]; then
    echo "$what: $output"
    status=1
  fi
}
check "desktop entry" desktop-file-validate "$data/org.kvrplayer.Player.desktop"
check "MIME type" xmllint --noout "$data/org.kvrplayer.Player.mime.xml"
check "metainfo XML" xmllint --noout "$data/org.kvrplayer.Player.metainfo.xml"
if ! appstreamcli validate --no-net --pedantic "$data/org.kvrplayer.Player.metainfo.xml" \
    >/dev/null 2>&1; then
  appstreamcli validate --no-net "$data/org.kvrplayer.Player.metainfo.xml" || status=1
fi
check "icon" xmllint --noout "$data/icons/org.kvrplayer.Player.svg"
for page in "$generated"/kvrplayer.1 "$generated"/kvrtool.1; do
  warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" || warnings="man failed"
  if [ -n "$warnings" ]; then
    echo "manual page $(basename "$page"): $warnings"
    status=1
  fi
  grep -q '^\.SH OPTIONS\|^\.SH COMMANDS' "$page" || { echo "$page: no options"; status=1; }
done
for completion in "$generated"/kvrplayer.bash "$generated"/kvrtool.bash; do
  check "completion $(basename "$completion")" bash -n "$completion"
done
# The MIME type recognises a project by its signature, whatever its name.
mime="$(mktemp -d)"
trap 'rm -rf "$mime"' EXIT
mkdir -p "$mime/packages"
cp "$data/org.kvrplayer.Player.mime.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1
grep -q 'application/x-korvander-project' "$mime/magic" || { echo "no magic rule"; status=1; }
grep -q '\*\.kvp' "$mime/globs" || { echo "no glob"; status=1; }
exit $status
