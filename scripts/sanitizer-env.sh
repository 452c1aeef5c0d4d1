# Sanitizer settings for the programs of build-asan/ (sourced by sanitize.sh and fuzz.sh).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Leaks are reported; only the ones listed in the suppression file (in system libraries, never
# in our code) are not.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
