#!/usr/bin/env bash
# Makes the PDF fixtures the special-format extractor's tests read, in tests/fixtures/format/:
#   sample.pdf  two pages of text (Writer): page 1 "Serlix heading serlixpdfword", the common
#               phrase "quarterly lighthouse report" and a Chinese sentence; page 2 "pagetwo
#               closes the document";
#   shapes.pdf  one page holding only drawn shapes (Draw), no text: a scanned document's stand-in.
# Run by hand, once; the output is committed, so builds and CI never need LibreOffice.
# Needs `soffice` (scripts/make-office-fixtures.sh installs it when missing).
# Idempotent: existing fixtures are kept; pass --force to make them again.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 077
# shellcheck source=scripts/soffice-common.sh
. scripts/soffice-common.sh

OUT_DIR=tests/fixtures/format
write_text_source() {
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document $ODF_NS office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="Break" style:family="paragraph">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
 </office:automatic-styles>
 <office:body>
  <office:text>
   <text:p>Serlix heading serlixpdfword</text:p>
   <text:p>This quarterly lighthouse report is a fixture for the pdf extractor.</text:p>
   <text:p>中文搜索测试文档</text:p>
   <text:p text:style-name="Break">pagetwo closes the document</text:p>
  </office:text>
 </office:body>
</office:document>
EOF
}

write_shapes_source() {
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document $ODF_NS office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:automatic-styles>
  <style:page-layout style:name="PM1">
   <style:page-layout-properties fo:margin="0cm" fo:page-width="21cm" fo:page-height="29.7cm"/>
  </style:page-layout>
  <style:style style:name="Dark" style:family="graphic">
   <style:graphic-properties draw:fill="solid" draw:fill-color="#000000"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body>
  <office:drawing>
   <draw:page draw:name="page1" draw:master-page-name="Default">
    <draw:rect draw:style-name="Dark" svg:x="2cm" svg:y="2cm" svg:width="15cm" svg:height="4cm"/>
    <draw:ellipse draw:style-name="Dark" svg:x="4cm" svg:y="10cm" svg:width="8cm" svg:height="8cm"/>
   </draw:page>
  </office:drawing>
 </office:body>
</office:document>
EOF
}

convert() { # work_dir source_name output_name
  local work=$1 source=$2 output=$3
  soffice_convert "$work" "$work/$source" pdf "$work/out" "${source%.*}.pdf" "$OUT_DIR/$output"
}

main() {
  local force=0
  [ "${1:-}" = "--force" ] && force=1
  if [ "$force" -eq 0 ] && [ -s "$OUT_DIR/sample.pdf" ] && [ -s "$OUT_DIR/shapes.pdf" ]; then
    echo "PDF fixtures present (use --force to remake them)."
    return 0
  fi
  command -v soffice >/dev/null 2>&1 ||
    { echo "soffice is missing: run scripts/make-office-fixtures.sh once (it installs LibreOffice)" >&2; exit 1; }
  mkdir -p "$OUT_DIR"
  WORK_DIR=$(mktemp -d)
  trap 'rm -rf "$WORK_DIR"' EXIT
  write_text_source >"$WORK_DIR/sample.fodt"
  write_shapes_source >"$WORK_DIR/shapes.fodg"
  convert "$WORK_DIR" sample.fodt sample.pdf
  convert "$WORK_DIR" shapes.fodg shapes.pdf
}

main "$@"
