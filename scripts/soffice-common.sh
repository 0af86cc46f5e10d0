# shellcheck shell=bash
# Shared by the fixture makers (make-office-fixtures.sh, make-pdf-fixtures.sh), which
# source it: the namespaces of the flat ODF sources they write, and one headless
# LibreOffice conversion with a throw-away profile, whose result is moved into place.
# Defines functions and ODF_NS only; runs nothing when sourced.

# Every namespace the flat ODF sources use (text, tables, drawings, presentations).
# shellcheck disable=SC2034  # read by the scripts that source this file
ODF_NS='xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3"'

# Converts SOURCE headless to TARGET (a --convert-to value: "pdf", "docx:MS Word 2007 XML")
# into OUT_DIR, with the private profile WORK/profile, then moves OUT_DIR/MADE to DEST.
# Fails, showing soffice's log, when soffice fails or makes no MADE.
soffice_convert() { # work source target out_dir made dest
  local work=$1 source=$2 target=$3 out_dir=$4 made=$5 dest=$6
  mkdir -p "$out_dir"
  timeout 180 soffice --headless --norestore --nolockcheck \
    "-env:UserInstallation=file://$work/profile" \
    --convert-to "$target" --outdir "$out_dir" "$source" >"$work/soffice.log" 2>&1 ||
    { cat "$work/soffice.log" >&2; return 1; }
  if [ ! -s "$out_dir/$made" ]; then
    echo "soffice made no $made:" >&2
    cat "$work/soffice.log" >&2
    return 1
  fi
  mv -f "$out_dir/$made" "$dest"
  echo "made $dest"
}
