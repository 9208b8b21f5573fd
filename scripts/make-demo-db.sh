#!/usr/bin/env bash
# Creates <folder>/VURADEZ.GDB, the demo back-office database, from
# db/schema.sql and db/demo_data.sql. Does nothing when the file exists.
# The database is built under a temporary name and renamed at the end, so
# a failure never leaves a half-made VURADEZ.GDB behind.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <folder>" >&2
  exit 2
fi

folder=$1
root=$(cd "$(dirname "$0")/.." && pwd)
target="$folder/VURADEZ.GDB"

if [ -e "$target" ]; then
  echo "$target already exists; left unchanged."
  exit 0
fi
if [ ! -d "$folder" ]; then
  echo "error: folder '$folder' does not exist" >&2
  exit 1
fi
isql=$(command -v isql-fb || command -v isql || true)
if [ -z "$isql" ]; then
  echo "error: isql-fb not found (install firebird3.0-utils)" >&2
  exit 1
fi

folder_abs=$(cd "$folder" && pwd)
partial="$folder_abs/.VURADEZ.GDB.partial.$$"
script=$(mktemp)
cleanup() { rm -f "$partial" "$script"; }
trap cleanup EXIT

# isql string literals double their single quotes.
quote() { printf "'%s'" "${1//\'/\'\'}"; }

cat >"$script" <<SQL
SET SQL DIALECT 3;
CREATE DATABASE $(quote "$partial") USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;
INPUT $(quote "$root/db/schema.sql");
INPUT $(quote "$root/db/demo_data.sql");
COMMIT;
SQL

if ! output=$("$isql" -q -b -user SYSDBA -i "$script" 2>&1); then
  echo "error: could not create $target:" >&2
  echo "$output" >&2
  exit 1
fi
if [ ! -f "$partial" ]; then
  echo "error: isql did not create the database for $target:" >&2
  echo "$output" >&2
  exit 1
fi

mv -n "$partial" "$target"
if [ -e "$partial" ]; then
  echo "error: $target appeared meanwhile; left unchanged." >&2
  exit 1
fi
echo "Created $target"
