#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Does nothing when
# every package is already there; runs `apt-get update` at most once.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config ccache
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libqt6sql6-sqlite qt6-qpa-plugins
  zlib1g-dev libjpeg-dev libxlsxwriter-dev libfreexl-dev libzip-dev libxml2-dev
  libgsf-1-dev libemf2svg-dev libicu-dev libgif-dev
  libharfbuzz-dev libharfbuzz-subset0
  # The pointer's picture under X11, for the balloon hint's placement.
  libxfixes-dev
  libgtest-dev libgmock-dev
  fonts-noto-cjk fonts-liberation2 fonts-dejavu-core xvfb xauth
  # A window manager on the tests' own display, the X connection a test
  # pings the designer's window through as a window manager does, and keys
  # typed on that display.
  openbox libxcb1-dev xdotool
  # The Song face that stands for 宋体, with its half-em ASCII.
  fonts-arphic-gbsn00lp
  # Qt's own texts in Chinese (file dialogs, buttons), and the free icon
  # theme whose pictures the designer's tool buttons show.
  qt6-translations-l10n breeze-icon-theme
  # Independent peers of the tests: PDFs read back, workbooks, CSV and RTF
  # converted by another program, a PostgreSQL server started by the test.
  poppler-utils libreoffice-calc-nogui libreoffice-writer-nogui
  postgresql libqt6sql6-psql
  # Printing: libcups for the queues' sources and options and for handing
  # jobs over; a CUPS scheduler the tests start, with its filters (PDF to
  # PostScript for the tests' queues).
  libcups2-dev cups cups-client cups-filters
  # LibreOffice driven from Python: the workbook, print and recalculation
  # benchmarks time it in a process that is already running.
  python3-uno
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
