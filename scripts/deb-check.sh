#!/usr/bin/env bash
# deb-check.sh BUILD: makes the .deb from the build folder BUILD (cpack -G DEB), lists its
# control fields and files, and fails when lintian reports an error (warnings are shown). As root, with apt, it then installs the package, checks that both
# programs start from the PATH (the GUI offscreen), that the manual pages are found and that the installed desktop
# entry validates, and removes the package again unless it was installed before.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
rm -f "$build"/korvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/korvane_*.deb)
echo "-- $(basename "$deb")"
dpkg-deb --field "$deb"  # every control field (--info's listing puts Depends before Package)
dpkg-deb --contents "$deb" | awk '{print $NF}'
# lintian's own advice against root is no finding about the package.
lint_status=0
lint=$(lintian --tag-display-limit 0 --fail-on error "$deb" 2>&1) || lint_status=$?
grep -v 'running with root privileges' <<<"$lint" || true
[ "$lint_status" -eq 0 ] || { echo "lintian reports errors in $(basename "$deb")"; exit 1; }
echo "lintian: no errors"

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "SKIP: installing the package needs root and apt-get"
    exit 0
fi
was_installed=no
dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q "install ok installed" && was_installed=yes
apt_get() { apt-get -o DPkg::Lock::Timeout=600 -y --no-install-recommends "$@"; }
remove() { [ "$was_installed" = yes ] || apt_get remove --purge korvane >/dev/null; }
apt_get install --reinstall "$deb" >/dev/null
trap remove EXIT
hash -r
[ "$(command -v korvane-cli)" = /usr/bin/korvane-cli ] && [ "$(command -v korvane)" = /usr/bin/korvane ]
korvane-cli --version
korvane --version
# The window opens (offscreen) and stays until it is ended: timeout's 124, not a start failure.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 korvane >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || { echo "korvane did not start from the package (exit $status)"; exit 1; }
man -w korvane korvane-cli
desktop-file-validate /usr/share/applications/korvane.desktop
echo "installed, started and removed: $(basename "$deb")"
