#!/bin/sh
# scripts/check-layers refuses each kind of violation and accepts clean
# sources: one small source tree per case. Usage: layering_check_test.sh CHECK
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
# case: expected result (pass|fail), file, line
run() {
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/engine" "$tmp/src/model" "$tmp/src/app"
  echo '#include "engine/bitmap.h"' > "$tmp/src/engine/ok.cpp"
  echo '#include "engine/bitmap.h"' > "$tmp/src/model/ok.cpp"
  echo '#include <QWidget>' > "$tmp/src/app/ok.cpp"
  printf '%s\n' "$3" > "$tmp/src/$2"
  if sh "$check" "$tmp/src" > "$tmp/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1 for $2: $3, got $got:"; cat "$tmp/out"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "$2" "$tmp/out"; then
    echo "the report does not name $2:"; cat "$tmp/out"
    failures=$((failures + 1))
  fi
}
run fail engine/a.cpp '#include "model/ris_file.h"'
run fail engine/a.h '#include "app/frame.h"'
run fail engine/a.inc '  #  include "../model/x.h"'
run fail engine/a.cpp '#include <QImage>'
run fail engine/a.cpp '#include <QtCore/QString>'
run fail model/a.cpp '#include "app/editor_frame.h"'
run fail model/a.h '#include <QString>'
run pass model/a.cpp '#include "engine/bitmap.h"'
run pass model/a.cpp '#include "model/app_info.h"'
run pass engine/a.cpp '#include <queue>'
run pass engine/a.cpp '// the model/ folder is not included here'
[ "$failures" -eq 0 ] && echo "all cases as expected"
exit "$failures"
