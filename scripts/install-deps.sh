#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# only those that are missing. Safe to run again. (The Windows build's own
# are scripts/windows-check.sh's.)
set -euo pipefail

packages=(
  build-essential cmake pkg-config locales
  qt6-base-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  # The server program and security.sql, for the tests' private server on a
  # port of their own; nothing here uses or needs the machine's service.
  firebird3.0-server
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
)

"$(dirname "$0")"/install-missing.sh "${packages[@]}"
