#!/usr/bin/env bash
# Checks the packages in dist/ from their files, as scripts/package.sh made
# them. The Debian package: its files, its dependencies, that apt would
# install it here (simulated), and, unpacked into a scratch root, that its
# command line runs and its manual page (compressed) is found there, with the
# copyright file beside README.Debian. The zip: that it
# holds README.txt and every program its build made, nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb=dist/update-selling-price_${version}_amd64.deb
zip=dist/update-selling-price-${version}-windows-x64.zip
failures=0
fail() { echo "package check: $*" >&2; failures=$((failures + 1)); }

# Fails, showing the difference, unless the two lists of lines are the same.
same_lines() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" != "$actual" ]; then
    fail "$what differ (< expected, > found):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  fi
}

for file in "$deb" "$zip"; do
  [ -f "$file" ] || { echo "package check: $file is missing" >&2; exit 1; }
done

# --- The Debian package ---
same_lines "the files of $deb" "$(sort <<'FILES'
./usr/bin/Update_TaxRate_SPrice_Vorn
./usr/bin/update-selling-price
./usr/share/doc/update-selling-price/README.Debian
./usr/share/doc/update-selling-price/copyright
./usr/share/man/man1/update-selling-price.1.gz
FILES
)" "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"

# The Firebird client, loaded at run time, and what dpkg-shlibdeps found.
depends=$(dpkg-deb -f "$deb" Depends)
packages=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libfbclient2 libqt6widgets6 libstdc++6; do
  grep -qxF "$package" <<<"$packages" || fail "$deb does not depend on $package (Depends: $depends)"
done
# What "apt-get install ./dist/...deb" would do on this machine, changing nothing.
if ! plan=$(apt-get install --simulate --no-install-recommends "./$deb" 2>&1); then
  fail "apt-get would not install $deb:"$'\n'"$plan"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
shown=$("$root/usr/bin/update-selling-price" --version) || fail "the installed update-selling-price --version failed"
[ "$shown" = "update-selling-price $version" ] || fail "the installed update-selling-price --version says '$shown'"
page=$(MANPATH="$root/usr/share/man" man -w update-selling-price) || fail "man -w finds no installed manual page"
[ "$page" = "$root/usr/share/man/man1/update-selling-price.1.gz" ] || fail "man -w finds '$page', not the installed page"
# gzip -9n: no file name or time in its header (flags and time all zero), so a rebuild makes the same bytes.
header=$(od -An -tx1 -j3 -N5 "$root/usr/share/man/man1/update-selling-price.1.gz" | tr -d ' \n')
[ "$header" = 0000000000 ] || fail "the manual page was not compressed with gzip -n (header bytes 3-7: $header)"
zcat "$root/usr/share/man/man1/update-selling-price.1.gz" | cmp -s - cli/update-selling-price.1 ||
  fail "the installed manual page is not cli/update-selling-price.1"

# --- The zip: README.txt and the programs build-windows/ made ---
folder=update-selling-price-${version}-windows-x64
programs=$(cat build-windows/packaged-programs.txt)
grep -qxF update-selling-price.exe <<<"$programs" || fail "build-windows/ made no update-selling-price.exe"
same_lines "the files of $zip" \
  "$(printf '%s\n' README.txt $programs | sed "s|^|$folder/|" | sort)" \
  "$(unzip -Z1 "$zip" | grep -v '/$' | sort)"

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failures" >&2
  exit 1
fi
echo "Packages checked: $deb, $zip ($(tr '\n' ' ' <<<"$programs")README.txt)"
