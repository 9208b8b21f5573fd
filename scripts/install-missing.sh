#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet; options
# (words starting with "-") go to apt-get install. Safe to run again.
#   scripts/install-missing.sh [--no-install-recommends] package...
set -euo pipefail

options=()
missing=()
for word in "$@"; do
  if [[ $word == -* ]]; then
    options+=("$word")
  elif ! dpkg-query -W -f='${Status}' "$word" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$word")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then sudo_cmd=(sudo); else
    echo "Missing packages (${missing[*]}) and not root: install them with apt-get as root." >&2
    exit 1
  fi
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
