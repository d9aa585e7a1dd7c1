#!/usr/bin/env bash
# Brings translations/*.ts up to date with the texts in the sources: new texts are added
# unfinished, vanished ones dropped. German is the source language. Run after changing
# or adding a text that goes through tr() or QCoreApplication::translate(), then fill in
# the new entries (Qt Linguist, or by hand) and commit the .ts file.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
# Of src/imaging only the file-dialog filter; its errors, like the engine's, travel as
# German message data (see the README's "Languages"). Text that is not wrapped in tr() or
# translate() is never taken.
"$lupdate" -silent -no-obsolete -locations none -source-language de -target-language en \
  -I src src/app src/selection src/preview src/cli src/language src/textmark src/batch src/presets \
  src/imaging/ImageFormats.cpp \
  -ts translations/bildsiegel_en.ts
