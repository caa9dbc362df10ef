#!/usr/bin/env bash
# The commit messages since the rule was set: a subject of at most 72
# characters that says what changed, then a blank line before any body.
# Outside a git checkout (a source tarball) there is nothing to check.
set -euo pipefail
since=2d5e086  # the last commit before the rule
git rev-parse --git-dir >/dev/null 2>&1 || { echo "commits: not a git checkout, not checked"; exit 0; }
git cat-file -e "$since^{commit}" 2>/dev/null || { echo "commits: history too shallow, not checked"; exit 0; }
bad=0
while IFS= read -r hash; do
  subject=$(git log -1 --format=%s "$hash")
  second=$(git log -1 --format=%B "$hash" | sed -n 2p)
  if (( ${#subject} > 72 )); then
    echo "commit $hash: subject of ${#subject} characters (at most 72): $subject" >&2
    bad=1
  fi
  if [[ -n "$second" ]]; then
    echo "commit $hash: no blank line after the subject" >&2
    bad=1
  fi
done < <(git rev-list "$since..HEAD")
(( bad == 0 )) || exit 1
echo "commits: subjects within 72 characters"
