#!/usr/bin/env bash
# The manual page formats without a warning from groff (a line it cannot
# break or adjust, an unknown request) as man shows it on terminals 80,
# 65 or 60 columns wide, and at groff's own width.
#   man_page_warnings.sh PAGE
set -uo pipefail
page=$1
status=0
for width in 80 65 60; do
  warnings=$(MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man at $width columns warns:"$'\n'"$warnings"
    status=1
  fi
done
warnings=$(groff -ww -z -man "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns:"$'\n'"$warnings"
  status=1
fi
exit $status
