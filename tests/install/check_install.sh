#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks it as a
# desktop sees it:
#   - the installed program starts headless, finds its audio module in
#     lib/duradir, its German texts in
#     share/duradir and its English ones otherwise;
#   - the desktop entry, the AppStream file and the MIME package validate;
#   - chart files of each kind are recognised through the installed MIME
#     package, and the desktop entry is their default application.
# Usage: check_install.sh <cmake> <build folder> <chart writer> <app id>
# Needs the tools scripts/install-deps installs; does not build anything.
set -euo pipefail
cmake="$1"
build="$2"
chart_writer="$3"
app_id="$4"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/usr"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# The tools are part of the test: a missing one is a failure, not a skip.
for tool in desktop-file-validate update-desktop-database appstreamcli xmllint update-mime-database xdg-mime gio; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (run scripts/install-deps)" >&2; exit 1; }
done

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; exit 1; }

# The layout.
for f in bin/duradir \
         lib/duradir/duradir-audio.so \
         share/duradir/qvS_DE.txt \
         share/duradir/manual/Duradir-Manual-en.html \
         share/duradir/manual/Duradir-Handbuch-de.html \
         "share/applications/$app_id.desktop" \
         "share/metainfo/$app_id.metainfo.xml" \
         share/mime/packages/duradir.xml \
         share/icons/hicolor/scalable/apps/duradir.svg \
         share/icons/hicolor/16x16/apps/duradir.png \
         share/icons/hicolor/48x48/apps/duradir.png \
         share/icons/hicolor/256x256/apps/duradir.png; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ "$(ls "$prefix/bin")" = "duradir" ] || fail "bin/ holds more than the program: $(ls "$prefix/bin" | tr '\n' ' ')"
[ -x "$prefix/bin/duradir" ] || fail "bin/duradir is not executable"

# The installed program, headless, with settings of its own.
run() {
  env -u LC_ALL -u LC_MESSAGES -u LANGUAGE QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" \
    timeout 60 "$prefix/bin/duradir" "$@"
}
if LANG=C.UTF-8 run --driver "Signal Simulator" --start --screenshot "$tmp/shot.png" --screenshot-delay 300 \
     >"$tmp/shot.log" 2>&1 \
   && [ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; then
  ok "the installed program starts and saves a screenshot"
else
  cat "$tmp/shot.log" >&2
  fail "the installed program did not start headless and save a PNG screenshot"
fi

# The PulseAudio and ALSA drivers come from lib/duradir: the program does not
# say they are missing.
if grep -q "drivers are not available" "$tmp/shot.log"; then
  fail "the installed program did not find its audio module: $(grep "not available" "$tmp/shot.log")"
else
  ok "the installed program finds lib/duradir/duradir-audio.so"
fi

# The German texts come from share/duradir: the program's folder has none.
# (A missing file would show a message box, which the timeout ends.)
german="$(LANG=de_DE.UTF-8 run --print-menus 2>"$tmp/de.log")" || { cat "$tmp/de.log" >&2; fail "--print-menus under LANG=de_DE.UTF-8 failed"; }
english="$(LANG=C.UTF-8 run --print-menus 2>"$tmp/en.log")" || { cat "$tmp/en.log" >&2; fail "--print-menus under LANG=C.UTF-8 failed"; }
if grep -qx "Datei" <<<"$german" && grep -qx "Hilfe" <<<"$german" && ! grep -qx "File" <<<"$german"; then
  ok "German menus under LANG=de_DE.UTF-8"
else
  fail "menus under LANG=de_DE.UTF-8 are not German: $(tr '\n' ' ' <<<"$german")"
fi
if grep -qx "File" <<<"$english" && grep -qx "Help" <<<"$english"; then
  ok "English menus under LANG=C.UTF-8"
else
  fail "menus under LANG=C.UTF-8 are not English: $(tr '\n' ' ' <<<"$english")"
fi

# The desktop's files validate. The MIME package is checked against the
# document type that the system's own shared-mime-info package declares.
desktop-file-validate "$prefix/share/applications/$app_id.desktop" && ok "desktop entry" \
  || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" && ok "AppStream metainfo" \
  || fail "appstreamcli validate"
sed -n '/^<!DOCTYPE mime-info \[/,/^\]>/p' /usr/share/mime/packages/freedesktop.org.xml | sed '1d;$d' >"$tmp/mime.dtd"
[ -s "$tmp/mime.dtd" ] || fail "no document type in /usr/share/mime/packages/freedesktop.org.xml"
xmllint --noout --dtdvalid "$tmp/mime.dtd" "$prefix/share/mime/packages/duradir.xml" && ok "MIME package" \
  || fail "xmllint on the MIME package"

# The installed share/ as the user's data folder: MIME database and desktop
# entries as a package install would make them (gio answers for xdg-mime).
# No association of the user's own takes part.
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$tmp/config" XDG_CURRENT_DESKTOP=GNOME
update-mime-database "$XDG_DATA_HOME/mime"
update-desktop-database "$XDG_DATA_HOME/applications"
mkdir "$tmp/charts"
"$chart_writer" "$tmp/charts"
check_type() { # file expected-type
  local got
  got="$(xdg-mime query filetype "$1")"
  [ "$got" = "$2" ] && ok "$(basename "$1"): $got" || fail "$(basename "$1") is \"$got\", not $2"
}
check_type "$tmp/charts/analyserchart.qvs" application/x-duradir-scope
check_type "$tmp/charts/chartyt.qvy" application/x-duradir-logger
check_type "$tmp/charts/chartfft.qvf" application/x-duradir-fft
check_type "$tmp/charts/chartfft2.qvf" application/x-duradir-fft
check_type "$tmp/charts/chartphase.qvx" application/x-duradir-xy
# Without a known extension the header alone says it is a chart.
cp "$tmp/charts/analyserchart.qvs" "$tmp/charts/renamed"
got="$(xdg-mime query filetype "$tmp/charts/renamed")"
case "$got" in
  application/x-duradir-*) ok "a chart without extension: $got" ;;
  *) fail "a chart without extension is \"$got\"" ;;
esac
for type in scope logger fft xy; do
  got="$(xdg-mime query default "application/x-duradir-$type")"
  [ "$got" = "$app_id.desktop" ] || fail "application/x-duradir-$type opens with \"$got\""
done
ok "the four chart types open with $app_id.desktop"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all install checks passed"
