#!/usr/bin/env bash
# The man page and --help name the same options: every option that
# `vexmorine --help` or `vexmorine render --help` prints is in the man page,
# and every option in the man page is in one of them. Both helps are written
# from the commands' option tables (src/app/option_table.h), so the program
# itself says which options there are. Options are the long forms, --name;
# the man page's roff escapes (\-, \fB...) are taken off first.
# The page's header carries the version that `vexmorine --version` prints.
#
#   man_page_options.sh PROGRAM MAN_PAGE      (MAN_PAGE as the build configured it)
set -euo pipefail
program=$1
man_page=$2

long_options() { grep -oE -- '--[a-z][a-z0-9]*(-[a-z0-9]+)*' | sort -u; }

from_help=$({ "$program" --help; "$program" render --help; } | long_options)
from_man=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f(..//g' "$man_page" | long_options)

status=0
missing_in_man=$(comm -23 <(echo "$from_help") <(echo "$from_man"))
missing_in_help=$(comm -13 <(echo "$from_help") <(echo "$from_man"))
if [ -n "$missing_in_man" ]; then
  echo "options in --help but not in $man_page:" $missing_in_man
  status=1
fi
if [ -n "$missing_in_help" ]; then
  echo "options in $man_page but not in --help:" $missing_in_help
  status=1
fi
if [ -z "$from_help" ]; then
  echo "no option found in --help"
  status=1
fi

version=$("$program" --version)
header=$(head -n 1 "$man_page")
if [[ $header != *"\"$version\""* ]]; then
  echo "the header of $man_page does not name \"$version\": $header"
  status=1
fi

# The page renders without a complaint from man or groff.
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=all -l "$man_page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "man reports:"
    echo "$warnings"
    status=1
  fi
fi

echo "options: $(echo $from_help)"
exit $status
