#!/usr/bin/env bash
# Takes the files of a list in the form of public_files.txt out of fetched snapshots of their repositories.
# usage: extract.sh <mirror-root> <out-dir> [<list>]
#   <mirror-root> holds one folder per repository, <owner>+<name>, whose repo/ is the git directory the
#   search tool's fetch returns (fetch github:<owner>/<name> for each repository first).
#   <list> defaults to public_files.txt beside this script.
set -euo pipefail
mirror="${1:?usage: extract.sh <mirror-root> <out-dir> [<list>]}"
out="${2:?usage: extract.sh <mirror-root> <out-dir> [<list>]}"
list="${3:-$(dirname "$0")/public_files.txt}"
mkdir -p "$out"
missing=0
while IFS='|' read -r name repo commit path; do
  case "$name" in ''|\#*) continue ;; esac
  git_dir="$mirror/${repo/\//+}/repo"
  if [ ! -d "$git_dir" ]; then echo "missing snapshot of $repo (fetch github:$repo)" >&2; missing=1; continue; fi
  git -C "$git_dir" show "$commit:$path" > "$out/$name"
  printf '%-34s %9d  %s\n' "$name" "$(stat -c %s "$out/$name")" "$repo"
done < "$list"
exit $missing
