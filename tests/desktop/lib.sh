# Shared by the desktop tests: failing, and outside tools that may be
# missing (a skip on a developer machine, a failure where
# TOLLVANE_REQUIRE_TOOLS=1, as in CI).
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need() {
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 && continue
    if [ "${TOLLVANE_REQUIRE_TOOLS:-0}" = 1 ]; then fail "$t is missing"; fi
    echo "SKIP: $t is missing" >&2
    exit 77
  done
}
