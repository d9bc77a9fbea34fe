#!/bin/sh
# Installs the build into a scratch prefix and checks the tree with the
# desktop's own validators.
#   check_install.sh BUILD_DIR SOURCE_DIR HAVE_WINDOW(0|1)
set -eu
build=$1 source=$2 have_window=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (scripts/install-deps installs it)"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share

# Programs.
[ -x "$prefix/bin/om7tool" ] || fail "bin/om7tool not installed"
"$prefix/bin/om7tool" --help >/dev/null || fail "installed om7tool --help"
if [ "$have_window" = 1 ]; then
  [ -x "$prefix/bin/xrom7k" ] || fail "bin/xrom7k not installed"
  [ -f "$share/man/man1/xrom7k.1.gz" ] || fail "xrom7k man page not installed"
else
  echo "SKIP: the main window is not built; bin/xrom7k not checked"
fi

# The print module, where the installed program looks for it, exporting its
# entry and nothing else of ours.
if [ "$have_window" = 1 ]; then
  module=$prefix/${OM7_PRINT_MODULE_DIR:-lib/xrom7k}/xrom7k-print.so
  [ -f "$module" ] || fail "the print module is not installed at $module"
  exports=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }')
  [ "$exports" = om7_makePrintSide ] || fail "the print module exports: $exports"
fi

# Help file, byte for byte.
cmp "$source/assets/help/XROM7K.HLP" "$share/xrom7k/XROM7K.HLP" || fail "help file"

# Desktop entry.
need desktop-file-validate
desktop=$share/applications/xrom7k.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Name=XR OM7000 Configuration Utility' "$desktop" || fail "desktop entry Name"
grep -qx 'Exec=xrom7k %f' "$desktop" || fail "desktop entry Exec"
grep -qx 'MimeType=application/x-xrom7k-settings;' "$desktop" || fail "desktop entry MimeType"

# File type: well formed, and accepted by the real database builder, which
# must map both extensions in either case to our type.
need update-mime-database
mimexml=$share/mime/packages/xrom7k.xml
if command -v xmllint >/dev/null 2>&1; then
  xmllint --noout "$mimexml" || fail "MIME XML not well formed"
fi
update-mime-database "$share/mime" || fail "update-mime-database"
for glob in '*.om7' '*.om2'; do
  awk -F: -v g="$glob" '$2 == "application/x-xrom7k-settings" && $3 == g { found = 1 }
                        END { exit !found }' "$share/mime/globs2" || fail "globs2 lacks $glob"
done
grep -q '<icon name="application-x-xrom7k-settings"/>' "$mimexml" || fail "MIME icon name"

# Metainfo.
need appstreamcli
metainfo=$share/metainfo/org.xrom7k.xrom7k.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" || fail "metainfo"
# AppStream 1.0 fails a metainfo without a homepage; 0.16 lets it pass.
grep -q '<url type="homepage">https://' "$metainfo" || fail "metainfo homepage"
grep -q '<launchable type="desktop-id">xrom7k.desktop</launchable>' \
  "$metainfo" || fail "metainfo launchable"

# Icons: every size where the icon theme looks for it, and the right size.
need file
for size in 16 22 24 32 48 64 128 256; do
  for icon in apps/xrom7k mimetypes/application-x-xrom7k-settings; do
    png=$share/icons/hicolor/${size}x${size}/$icon.png
    file "$png" | grep -q "PNG image data, $size x $size," || fail "$png"
  done
done
for icon in apps/xrom7k mimetypes/application-x-xrom7k-settings; do
  svg=$share/icons/hicolor/scalable/$icon.svg
  [ -f "$svg" ] || fail "$svg"
  if command -v xmllint >/dev/null 2>&1; then xmllint --noout "$svg" || fail "$svg"; fi
done

# Man page: present, renders without warnings, and its example output is
# what the tool really prints.
man=$share/man/man1/om7tool.1.gz
[ -f "$man" ] || fail "om7tool man page not installed"
for page in "$man" "$share/man/man1/xrom7k.1.gz"; do
  warnings=$(gzip -dc "$page" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "man page $(basename "$page"): $warnings"
done
"$prefix/bin/om7tool" defaults -o "$prefix/defaults.om7"
encoded=$("$prefix/bin/om7tool" encode "$prefix/defaults.om7")
gzip -dc "$man" | grep -qxF "$encoded" || fail "man page example differs from: $encoded"

# The drawing commands run in the helper, found from the installed om7tool.
helper=$prefix/${OM7_LIBEXECDIR:-libexec}/xrom7k/om7tool-draw
[ -x "$helper" ] || fail "the drawing helper is not installed at $helper"
"$prefix/bin/om7tool" picture "$prefix/defaults.om7" -o "$prefix/defaults.png" || fail "installed om7tool picture"
file "$prefix/defaults.png" | grep -q "PNG image data" || fail "installed om7tool picture made no PNG"

echo "installed tree OK"
