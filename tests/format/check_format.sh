#!/usr/bin/env bash
# Every tracked C++ file must read exactly as clang-format writes it with the root .clang-format;
# prints each difference as a warning naming file and line.
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files -z -- '*.cpp' '*.hpp' '*.h' | xargs -0 "${1:-clang-format}" --dry-run --Werror
