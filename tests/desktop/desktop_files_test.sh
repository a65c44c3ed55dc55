#!/bin/sh
# The desktop entry, the AppStream metainfo and the MIME package pass the
# freedesktop validators; the thumbnailer entry names the installed program;
# the AppStream file carries the licence, screenshots and this release.
# Usage: desktop_files_test.sh SOURCE_DIR BUILD_DIR
set -eu
. "$(dirname "$0")/lib.sh"
src=$1 build=$2
need desktop-file-validate appstreamcli xmllint
desktop-file-validate "$src/packaging/tollvane.desktop" || fail "desktop-file-validate"
# Hints are not failures; anything else the validator prints is.
hints=$(desktop-file-validate "$src/packaging/tollvane.desktop" | grep -v ': hint: ' || true)
[ -z "$hints" ] || fail "desktop entry: $hints"
appstreamcli validate --no-net "$build/packaging/org.tollvane.Tollvane.metainfo.xml" || fail "appstreamcli validate"
xmllint --noout "$src/packaging/tollvane-mime.xml" || fail "MIME package is not well-formed"
grep -q '^Exec=tollvane-thumbnailer -s %s %i %o$' "$src/packaging/tollvane.thumbnailer" || fail "thumbnailer Exec"
grep -q '^Exec=tollvane %F$' "$src/packaging/tollvane.desktop" || fail "desktop Exec"
# The types the thumbnailer serves are the ones the program opens.
for t in application/x-tollvane-project application/x-tollvane-archive; do
  grep -q "^MimeType=.*$t;" "$src/packaging/tollvane.desktop" || fail "desktop entry lacks $t"
  grep -q "^MimeType=.*$t;" "$src/packaging/tollvane.thumbnailer" || fail "thumbnailer lacks $t"
done
# The AppStream file: the licence of LICENSE, screenshots that are ours, and
# a release entry for this version.
meta=$build/packaging/org.tollvane.Tollvane.metainfo.xml
grep -q '^MIT License$' "$src/LICENSE" || fail "LICENSE is not the MIT licence"
[ "$(xmllint --xpath 'string(/component/project_license)' "$meta")" = MIT ] || fail "project_license is not MIT"
shots=$(xmllint --xpath '//screenshot/image/text()' "$meta" | sed 's|.*/||')
[ -n "$shots" ] || fail "no screenshots in the AppStream file"
for shot in $shots; do
  [ -f "$src/docs/screenshots/$shot" ] || fail "screenshot $shot is not in docs/screenshots"
done
version=$("$build/tollvane" --version | awk '{print $2}')
[ "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$meta")" = "$version" ] ||
  fail "the AppStream file has no release entry for $version"
echo "desktop files: ok"
