#!/usr/bin/env bash
# Makes the small office documents the extractor tests read, in tests/fixtures/office/.
# Run by hand, once; its output is committed, so builds and CI never need LibreOffice.
#
# What it does:
#   - installs LibreOffice (Debian's GUI-less Writer, Calc, Impress and Draw) as root or via
#     sudo, only when `soffice` is missing; it is deliberately not in install-deps.sh;
#   - writes one flat ODF source per output format (.fodt/.fods/.fodp/.fodg) into a private
#     temporary folder, each carrying that format's own marker word (the texts are listed
#     in tests/fixtures/office/README.md);
#   - converts each source headless, with a throw-away LibreOffice profile in the same
#     temporary folder, and moves the result to tests/fixtures/office/sample.<ext>.
# Idempotent: a fixture that already exists is kept (binary formats carry timestamps, so
# rewriting them would only churn git); pass --force to make every one again.
# Flat ODF sources rather than HTML/CSV: they state the page header/footer, table, list,
# slide placeholders and sheet names exactly, and CSV cannot hold a second, named sheet.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 077
# shellcheck source=scripts/soffice-common.sh
. scripts/soffice-common.sh

OUT_DIR=tests/fixtures/office
LO_PACKAGES=(libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  libreoffice-draw-nogui)
COMMON_PHRASE="quarterly lighthouse report"
CHINESE="中文搜索测试文档"

# ext -> "source kind:LibreOffice export filter"
declare -A FORMATS=(
  [docx]="fodt:MS Word 2007 XML"
  [doc]="fodt:MS Word 97"
  [odt]="fodt:writer8"
  [rtf]="fodt:Rich Text Format"
  [xlsx]="fods:Calc MS Excel 2007 XML"
  [xls]="fods:MS Excel 97"
  [ods]="fods:calc8"
  [pptx]="fodp:Impress MS PowerPoint 2007 XML"
  [ppt]="fodp:MS PowerPoint 97"
  [odp]="fodp:impress8"
  [dot]="fodt:MS Word 97 Vorlage"
  [dotx]="fodt:MS Word 2007 XML Template"
  [docm]="fodt:MS Word 2007 XML VBA"
  [fodt]="fodt:OpenDocument Text Flat XML"
  [epub]="fodt:EPUB"
  [xlsm]="fods:Calc MS Excel 2007 VBA XML"
  [fods]="fods:OpenDocument Spreadsheet Flat XML"
  [pps]="fodp:MS PowerPoint 97 AutoPlay"
  [odg]="fodg:draw8"
)
ORDER=(docx doc odt rtf xlsx xls ods pptx ppt odp dot dotx docm fodt epub xlsm fods pps odg)

# Marker word unique to one format; no marker is a substring of another.
marker() { echo "serlix${1}word"; }

write_fodt() { # word
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document $ODF_NS office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1">
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin="2cm"/>
   <style:header-style><style:header-footer-properties fo:min-height="0.5cm"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0.5cm"/></style:footer-style>
  </style:page-layout>
  <text:list-style style:name="L1">
   <text:list-level-style-bullet text:level="1" text:bullet-char="•">
    <style:list-level-properties text:space-before="0.6cm" text:min-label-width="0.6cm"/>
   </text:list-level-style-bullet>
  </text:list-style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>pageheader</text:p></style:header>
   <style:footer><text:p>pagefooter</text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:h text:style-name="Heading_20_1" text:outline-level="1">Serlix heading $1</text:h>
   <text:p>This $COMMON_PHRASE is a fixture for the $1 extractor.</text:p>
   <text:p>$CHINESE</text:p>
   <table:table table:name="Table1">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>alpha</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>beta</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>gamma</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>delta</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:list text:style-name="L1">
    <text:list-item><text:p>Item listone</text:p></text:list-item>
    <text:list-item><text:p>Item listtwo</text:p></text:list-item>
   </text:list>
  </office:text>
 </office:body>
</office:document>
EOF
}

string_cell() { echo "<table:table-cell office:value-type=\"string\"><text:p>$1</text:p></table:table-cell>"; }

write_fods() { # word
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document $ODF_NS office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body>
  <office:spreadsheet>
   <table:table table:name="First">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row>$(string_cell "Serlix heading $1")$(string_cell "$COMMON_PHRASE")</table:table-row>
    <table:table-row>$(string_cell alpha)$(string_cell beta)</table:table-row>
    <table:table-row>$(string_cell gamma)$(string_cell delta)</table:table-row>
    <table:table-row>$(string_cell "$CHINESE")<table:table-cell office:value-type="float" office:value="4242"><text:p>4242</text:p></table:table-cell></table:table-row>
   </table:table>
   <table:table table:name="Second">
    <table:table-column/>
    <table:table-row>$(string_cell sheettwo)</table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document>
EOF
}

slide() { # name title body...
  local name=$1 title=$2 items="" line
  shift 2
  for line in "$@"; do items+="<text:list-item><text:p>$line</text:p></text:list-item>"; done
  cat <<EOF
   <draw:page draw:name="$name" draw:master-page-name="Default">
    <draw:frame presentation:style-name="pr1" presentation:class="title" svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="3cm">
     <draw:text-box><text:p>$title</text:p></draw:text-box>
    </draw:frame>
    <draw:frame presentation:style-name="pr1" presentation:class="outline" svg:x="2cm" svg:y="5cm" svg:width="24cm" svg:height="9cm">
     <draw:text-box><text:list>$items</text:list></draw:text-box>
    </draw:frame>
   </draw:page>
EOF
}

write_fodp() { # word
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document $ODF_NS office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <!-- A presentation-family style is what makes Impress import the frames as real
       title/outline placeholders rather than plain text boxes. -->
  <style:style style:name="pr1" style:family="presentation"/>
  <style:page-layout style:name="PM1">
   <style:page-layout-properties fo:margin="0cm" fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body>
  <office:presentation>
$(slide page1 "First slide" "This $COMMON_PHRASE is a fixture for the $1 extractor." "$CHINESE")
$(slide page2 "Second slide" "slidetwo closes the deck")
  </office:presentation>
 </office:body>
</office:document>
EOF
}

write_fodg() { # word
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document $ODF_NS office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:automatic-styles>
  <style:page-layout style:name="PM1">
   <style:page-layout-properties fo:margin="0cm" fo:page-width="21cm" fo:page-height="29.7cm"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body>
  <office:drawing>
   <draw:page draw:name="page1" draw:master-page-name="Default">
    <draw:rect svg:x="2cm" svg:y="2cm" svg:width="15cm" svg:height="4cm">
     <text:p>Serlix heading $1</text:p>
     <text:p>This $COMMON_PHRASE is a fixture for the $1 extractor.</text:p>
    </draw:rect>
    <draw:frame svg:x="2cm" svg:y="8cm" svg:width="15cm" svg:height="3cm">
     <draw:text-box><text:p>$CHINESE</text:p></draw:text-box>
    </draw:frame>
   </draw:page>
   <draw:page draw:name="page2" draw:master-page-name="Default">
    <draw:frame svg:x="2cm" svg:y="2cm" svg:width="15cm" svg:height="3cm">
     <draw:text-box><text:p>drawingtwo closes the drawing</text:p></draw:text-box>
    </draw:frame>
   </draw:page>
  </office:drawing>
 </office:body>
</office:document>
EOF
}

# Converts one source into $OUT_DIR/sample.<ext>; the profile keeps every run private.
convert_one() { # ext work_dir
  local ext=$1 work=$2 kind filter src_dir out_dir
  kind=${FORMATS[$ext]%%:*}
  filter=${FORMATS[$ext]#*:}
  src_dir="$work/src/$ext"
  out_dir="$work/out/$ext"
  mkdir -p "$src_dir"
  "write_$kind" "$(marker "$ext")" >"$src_dir/sample.$kind"
  soffice_convert "$work" "$src_dir/sample.$kind" "$ext:$filter" "$out_dir" "sample.$ext" \
    "$OUT_DIR/sample.$ext"
}

main() {
  local force=0 ext
  [ "${1:-}" = "--force" ] && force=1
  mkdir -p "$OUT_DIR"
  local todo=()
  for ext in "${ORDER[@]}"; do
    if [ "$force" -eq 1 ] || [ ! -s "$OUT_DIR/sample.$ext" ]; then todo+=("$ext"); fi
  done
  if [ ${#todo[@]} -eq 0 ]; then
    echo "All office fixtures present (use --force to remake them)."
    return 0
  fi
  ensure_command soffice "${LO_PACKAGES[@]}"
  # Global so the exit trap still sees it after main returns.
  WORK_DIR=$(mktemp -d)
  trap 'rm -rf "$WORK_DIR"' EXIT
  make_profile "$WORK_DIR/profile"
  for ext in "${todo[@]}"; do convert_one "$ext" "$WORK_DIR"; done
}

main "$@"
