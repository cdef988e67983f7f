#!/usr/bin/env bash
# Fails when a source file of the window (ui/) includes a header that only POSIX systems have:
# the window is built for Windows too, where only Qt and the standard library are there.
set -euo pipefail
cd "$(dirname "$0")/.."

headers='unistd|fcntl|dlfcn|pwd|grp|dirent|termios|poll|spawn|pthread|semaphore|sched|libgen'
headers+='|glob|fnmatch|wordexp|ftw|syslog|strings|utime|regex|iconv|langinfo|mqueue|aio|netdb'
headers+='|sys/[^>]*|netinet/[^>]*|arpa/[^>]*'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)\\.h>"

found=$(git ls-files --cached --others --exclude-standard -- 'ui/*.cpp' 'ui/*.h' 'ui/**/*.cpp' \
          'ui/**/*.h' | sort -u | xargs -r grep -nE "$pattern" || true)
if [ -n "$found" ]; then
  echo "POSIX headers in ui/ (the window must build on Windows):"
  echo "$found"
  exit 1
fi
echo "ui/ includes no POSIX header"
