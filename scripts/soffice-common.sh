# shellcheck shell=bash
# Shared by the scripts that make documents with LibreOffice (make-office-fixtures.sh,
# make-pdf-fixtures.sh, make-bench-corpus.sh), which source it: the namespaces of the flat
# ODF sources they write, installing LibreOffice when it is missing, a throw-away profile,
# and headless conversions (one file moved into place, or many files in one soffice call).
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

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs PACKAGES (as root or via sudo) only when COMMAND is missing: LibreOffice and the
# other tools these scripts use are deliberately not in install-deps.sh, since builds and
# tests never need them.
ensure_command() { # command package...
  command -v "$1" >/dev/null 2>&1 && return 0
  shift
  echo "Installing: $*"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

# A fresh private profile that saves no thumbnails, which keeps the ODF outputs free of a
# preview PNG. The .ppt export ignores this setting: it always stores an uncompressed
# 512x288 preview bitmap (~430 KB, nearly all white, so it packs small in git).
make_profile() { # profile_dir
  mkdir -p "$1/user"
  cat >"$1/user/registrymodifications.xcu" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="GenerateThumbnail" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
EOF
}

# Runs one headless soffice call, limited to SECONDS, converting every SOURCE to TARGET
# into OUT_DIR with the private profile PROFILE (one profile per concurrent call: soffice
# hands a call on a profile in use to the instance already running on it). Writes
# soffice's output to LOG and shows it when soffice fails.
soffice_run() { # seconds profile log target out_dir source...
  local seconds=$1 profile=$2 log=$3 target=$4 out_dir=$5
  shift 5
  mkdir -p "$out_dir"
  timeout "$seconds" soffice --headless --norestore --nolockcheck \
    "-env:UserInstallation=file://$profile" \
    --convert-to "$target" --outdir "$out_dir" "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; return 1; }
}

# Converts SOURCE headless to TARGET (a --convert-to value: "pdf", "docx:MS Word 2007 XML")
# into OUT_DIR, with the private profile WORK/profile, then moves OUT_DIR/MADE to DEST.
# Fails, showing soffice's log, when soffice fails or makes no MADE.
soffice_convert() { # work source target out_dir made dest
  local work=$1 source=$2 target=$3 out_dir=$4 made=$5 dest=$6
  soffice_run 180 "$work/profile" "$work/soffice.log" "$target" "$out_dir" "$source" ||
    return 1
  if [ ! -s "$out_dir/$made" ]; then
    echo "soffice made no $made:" >&2
    cat "$work/soffice.log" >&2
    return 1
  fi
  mv -f "$out_dir/$made" "$dest"
  echo "made $dest"
}
