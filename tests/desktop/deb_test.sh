#!/bin/sh
# cpack builds the .deb with the installed tree and the libraries it needs
# declared. Installing and removing it changes the machine, so that part
# runs only when asked for (TOLLVANE_DEB_INSTALL_TEST=1) as root, on a
# machine that may be thrown away.
# Usage: deb_test.sh BUILD_DIR HAVE_EDITOR(0|1)
set -eu
. "$(dirname "$0")/lib.sh"
build=$1 editor=$2
need cpack dpkg-deb dpkg-shlibdeps
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/tollvane_*.deb)
[ -f "$deb" ] || fail "no package made"
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
for f in ./usr/bin/tollvane ./usr/bin/tollvane-thumbnailer ./usr/share/tollvane/sample.ris \
  ./usr/share/applications/tollvane.desktop ./usr/share/mime/packages/tollvane.xml \
  ./usr/share/thumbnailers/tollvane.thumbnailer ./usr/share/man/man1/tollvane.1.gz \
  ./usr/share/icons/hicolor/48x48/apps/tollvane.png ./usr/share/doc/tollvane/copyright \
  ./usr/share/doc/tollvane/changelog.Debian.gz; do
  grep -qx "$f" "$tmp/files" || fail "$f is not in the package"
done
# A maintainer mail can reach, and the changelog's newest entry is this package.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
case $maintainer in *@localhost*) fail "Maintainer: $maintainer" ;; *" <"*@*.*">") ;; *) fail "Maintainer: $maintainer" ;; esac
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tollvane/changelog.Debian.gz | gzip -dc |
  head -n 1 | grep -qF "tollvane ($version)" || fail "the changelog does not start with $version"
depends=$(dpkg-deb -f "$deb" Depends)
libs="libc6 libstdc++6 libpng16-16 libjpeg62-turbo libtiff6 libgif7 libzip4 libgraphicsmagick-q16-3"
[ "$editor" = 1 ] && libs="$libs libqt6widgets6 libqt6printsupport6 libqt6network6 libqt6svg6"
for lib in $libs; do
  case ", $depends," in *", $lib "* | *", $lib,"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

if [ "${TOLLVANE_DEB_INSTALL_TEST:-0}" != 1 ]; then
  echo "package built; install and remove not asked for (TOLLVANE_DEB_INSTALL_TEST=1)"
  exit 0
fi
[ "$(id -u)" = 0 ] || fail "installing the package needs root"
dpkg -i "$deb" >/dev/null || fail "dpkg -i"
mkdir -p "$tmp/home"
HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data /usr/bin/tollvane -Inn /usr/share/tollvane/sample.ris \
  -Out "$tmp/out.jpg" -Close || fail "the installed program"
/usr/bin/tollvane-thumbnailer /usr/share/tollvane/sample.ris "$tmp/t.png" || fail "the installed thumbnailer"
# The system's MIME database learnt the types through the package triggers.
grep -q "application/x-tollvane-project" /usr/share/mime/globs2 || fail "MIME database not updated"
dpkg -r tollvane >/dev/null || fail "dpkg -r"
for f in /usr/bin/tollvane /usr/share/tollvane /usr/share/mime/packages/tollvane.xml; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done
grep -q "application/x-tollvane-project" /usr/share/mime/globs2 && fail "MIME types left after removal"
echo "package installed and removed: ok"
