#!/usr/bin/env bash
# Makes the package from a finished build, unpacks it into an empty root and checks that
# it is complete, valid and runs from there: the tool's version, and one real photo
# watermarked with the example the package installs under share/bildsiegel.
#   package_test.sh <build folder> <version> <photo>
set -euo pipefail
build=$1 version=$2 photo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/cpack/bildsiegel_"$version"_*.deb)
root=$work/root
dpkg-deb -x "$deb" "$root"

for file in usr/bin/bildsiegel usr/bin/bildsiegel-cli \
            usr/share/bildsiegel/Bildsiegel1.png usr/share/bildsiegel/Bildsiegel10.png \
            usr/share/applications/bildsiegel.desktop \
            usr/share/icons/hicolor/scalable/apps/bildsiegel.svg usr/share/icons/hicolor/48x48/apps/bildsiegel.png \
            usr/share/metainfo/example.bildsiegel.Bildsiegel.metainfo.xml \
            usr/share/man/man1/bildsiegel.1.gz usr/share/man/man1/bildsiegel-cli.1.gz \
            usr/share/bash-completion/completions/bildsiegel-cli \
            usr/share/doc/bildsiegel/copyright usr/share/doc/bildsiegel/changelog.gz; do
  [ -e "$root/$file" ] || fail "$file missing from the package"
done
# Only the usual places, and no examples among the programs any more.
outside=$(cd "$root" && find . -mindepth 1 -not -path './usr' -not -path './usr/bin*' -not -path './usr/share*')
[ -z "$outside" ] || fail "files outside /usr/bin and /usr/share: $outside"
[ -z "$(ls "$root/usr/bin" | grep -v '^bildsiegel\(-cli\)\?$')" ] || fail "more than the two programs in /usr/bin"
for program in "$root"/usr/bin/*; do
  ! readelf -d "$program" | grep -qE 'RPATH|RUNPATH' || fail "$program carries a run path"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dependencies not computed: $(dpkg-deb -f "$deb" Depends)"

[ "$("$root/usr/bin/bildsiegel-cli" --version)" = "bildsiegel-cli $version" ] || fail "--version"
mkdir "$work/out"
rows=$("$root/usr/bin/bildsiegel-cli" --output "$work/out" "$photo")
[ "$rows" = "$(basename "$photo")	ok" ] || fail "the photo: $rows"
cmp -s "$photo" "$work/out/$(basename "$photo")" && fail "the photo was written unchanged"

desktop-file-validate "$root/usr/share/applications/bildsiegel.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.bildsiegel.Bildsiegel.metainfo.xml"
for page in "$root"/usr/share/man/man1/*.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l - 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package ok: $(basename "$deb")"
