#!/usr/bin/env bash
# Checks that every C++ source of the project is laid out as .clang-format says (clang-format 14,
# the Debian 12 package). Fix a failure with: clang-format -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}"
mapfile -t files < <(find src tests tools bench data -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
"$clang_format" --dry-run --Werror "${files[@]}"
echo "Formatting checked: ${#files[@]} files."
