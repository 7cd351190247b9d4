#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), installs it with apt-get as a
# user would, and runs the installed programs once: a short experiment of the
# command line in a scratch folder and a screenshot of the window (offscreen).
# Exits non-zero, naming the step, when any of it fails. Needs root (apt-get).
#
#   scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
step() { printf 'check-package: %s\n' "$*" >&2; }
step "building the package"
scripts/package.sh
deb=$(ls -t build/package/tessaran_*.deb | head -n 1)
[ -s "$deb" ] || { step "no package was built in build/package"; exit 1; }
step "installing $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
step "running the installed tessaran-cli experiment --trials 1 --simulations 2"
/usr/bin/tessaran-cli experiment --trials 1 --simulations 2 --dir run
for f in results.csv run-info.txt ResultingMatlabDataTrial1Alg2.txt delay.png; do
  [ -s "run/$f" ] || { step "the installed experiment wrote no run/$f"; exit 1; }
done
grep -q '^status: complete' run/run-info.txt ||
  { step "the installed experiment did not end complete"; exit 1; }
step "taking a screenshot of the installed window"
QT_QPA_PLATFORM=offscreen /usr/bin/tessaran --screenshot window.png
[ -s window.png ] || { step "the installed window wrote no screenshot"; exit 1; }
step "the package installs and its programs run"
