#!/usr/bin/env bash
# Makes a benchmark corpus of mixed real documents for `serlix-bench index` and
# `serlix-bench recoll`:
#   scripts/make-bench-corpus.sh [--force] DIR [COUNT]
# DIR is created and filled with about COUNT (default 3000) documents of real prose, laid
# out as a user's documents folder: subfolders up to three levels deep holding plain text
# (.txt), Markdown (.md), HTML pages (.html, some with inline CSS and JavaScript), Word
# (.docx, some .doc), OpenDocument (.odt), RTF (.rtf) and PDF (.pdf) documents, and two
# .zip archives each holding a few dozen more of them (these count towards COUNT).
#
# The prose is paragraphs of the text files in /usr/share/doc (README, changelog, NEWS,
# copyright files, gunzipped as needed) and /usr/share/common-licenses: invalid UTF-8 is
# dropped, non-ASCII text kept (one document in seven starts with a non-ASCII paragraph).
# Each document takes a run of consecutive paragraphs, from ~1 KB to ~200 KB of text
# (log-uniform). The office documents are made as the office fixtures are: a flat ODF
# source each, converted headless by LibreOffice Writer with throw-away profiles, many
# files per soffice call and a few calls at once, so 3,000 documents take minutes.
#
# Deterministic: a fixed seed chooses kinds, folders, names, sizes and paragraphs, so the
# same machine (the same packages' documentation) gives the same documents; only the
# timestamps LibreOffice writes into its outputs differ.
# Installs LibreOffice Writer (GUI-less) and zip, as root or via sudo, when they are missing.
# Refuses a DIR that is not empty; --force replaces it (the same corpus is made again).
# The corpus is built in a temporary folder beside DIR and moved into place when it is
# complete, so DIR never holds half a corpus.
set -euo pipefail
umask 077
# No cd: DIR is relative to the caller's folder.
SCRIPTS=$(dirname "$0")
# shellcheck source=scripts/soffice-common.sh
. "$SCRIPTS/soffice-common.sh"

SEED=20261218
# Paragraph sources in the pool: long enough to read as prose, short enough to be one.
MIN_PARAGRAPH=80
MAX_PARAGRAPH=4000
# Files per soffice call: large enough that starting LibreOffice is a small part of a call.
BATCH=50
# soffice calls at once: the machine is shared, so leave most of it to others.
JOBS=4

# extension -> --convert-to value (from the flat ODF text sources)
declare -A TARGETS=(
  [docx]="docx:MS Word 2007 XML"
  [doc]="doc:MS Word 97"
  [odt]="odt:writer8"
  [rtf]="rtf:Rich Text Format"
  [pdf]="pdf:writer_pdf_Export"
)
ARCHIVES=("Archive/2019/project-files.zip" "Downloads/papers-and-notes.zip")

usage() {
  echo "usage: $0 [--force] DIR [COUNT]" >&2
  exit 2
}

# Every prose file's path, NUL-terminated, in a fixed order.
prose_files() {
  find /usr/share/doc /usr/share/common-licenses -type f \
    \( -name copyright -o -iname 'readme*' -o -iname 'changelog*' -o -iname 'news*' \
    -o -iname '*.txt' -o -iname '*.txt.gz' -o -iname '*.md' -o -iname '*.md.gz' \
    -o -path '/usr/share/common-licenses/*' \) \
    ! -iname '*.htm*' ! -iname '*.pdf*' -print0 | LC_ALL=C sort -z
}

# Writes the paragraph pool: one paragraph a line, whitespace folded, each paragraph once.
# zcat -f reads plain and gzipped files alike, many per process.
write_pool() {
  prose_files | { xargs -0 zcat -f -- 2>/dev/null || true; } | { iconv -c -f UTF-8 -t UTF-8 || true; } |
    LC_ALL=C awk -v min="$MIN_PARAGRAPH" -v max="$MAX_PARAGRAPH" '
      # At most a fifth of a paragraph is digits, punctuation or symbols.
      function is_prose(s, t) { t = s; gsub(/[A-Za-z\200-\377 ]/, "", t); return length(t) * 5 <= length(s) }
      function flush() {
        if (length(p) >= min && length(p) <= max && is_prose(p) && !(p in seen)) { seen[p] = 1; print p }
        p = ""
      }
      /^[ \t\r]*$/ { flush(); next }
      {
        line = $0
        gsub(/[\001-\037\177]/, " ", line)
        gsub(/  +/, " ", line); sub(/^ /, "", line); sub(/ $/, "", line)
        p = p == "" ? line : p " " line
      }
      END { flush() }'
}

# Writes every document: text kinds straight into WORK/tree (or WORK/zipN for archive
# members), office kinds as flat ODF sources in WORK/src/<ext>/b<batch>/, listed in
# WORK/manifest as "ext id destination" for placing after conversion.
plan_documents() { # work pool count
  local work=$1 pool=$2 count=$3
  LC_ALL=C awk -v work="$work" -v count="$count" -v seed="$SEED" -v batch="$BATCH" \
    -v ns="${ODF_NS//$'\n'/ }" -f "$SCRIPTS/bench-corpus.awk" "$pool"
}

# Runs every JOBS-th batch folder from SLOT on, one soffice call each, with a profile of its own.
convert_slot() { # work slot batch_dir...
  local work=$1 slot=$2 profile="$1/profile$2" i=0 dir ext sources
  shift 2
  make_profile "$profile"
  for dir in "$@"; do
    if [ $((i++ % JOBS)) -eq "$slot" ]; then
      ext=$(basename "$(dirname "$dir")")
      sources=("$dir"/*.fodt)
      soffice_run $((120 + 20 * ${#sources[@]})) "$profile" "$work/soffice$slot.log" \
        "${TARGETS[$ext]}" "$work/out/$ext" "${sources[@]}"
    fi
  done
}

convert_all() { # work
  local work=$1 slot batches pids=()
  mapfile -t batches < <(find "$work/src" -mindepth 2 -maxdepth 2 -type d | LC_ALL=C sort)
  echo "Converting ${#batches[@]} batches of up to $BATCH documents, $JOBS at once"
  for ((slot = 0; slot < JOBS; slot++)); do
    convert_slot "$work" "$slot" "${batches[@]}" &
    pids+=($!)
  done
  for slot in "${pids[@]}"; do wait "$slot"; done
}

# Moves each converted document into its destination's folder (which plan_documents made);
# fails on any that soffice did not make.
place_converted() { # work
  local work=$1 ext id dest made
  while read -r ext id dest; do
    made="$work/out/$ext/$id.$ext"
    [ -s "$made" ] || { echo "soffice made no $made" >&2; return 1; }
    mv -f "$made" "$work/$dest"
  done <"$work/manifest"
}

pack_archives() { # work
  local work=$1 n archive
  for n in 1 2; do
    archive="$work/tree/${ARCHIVES[n - 1]}"
    [ -d "$work/zip$n" ] || continue
    mkdir -p "$(dirname "$archive")"
    (cd "$work/zip$n" && find . -type f | LC_ALL=C sort | zip -X -q -@ "$archive")
  done
}

summarize() { # dir
  echo "Made $1: $(find "$1" -type f | wc -l) files, $(du -sh "$1" | cut -f1)"
  find "$1" -type f -name '*.*' | sed 's/.*\.//' | LC_ALL=C sort | uniq -c
}

main() {
  local force=0 dir count work pool
  [ "${1:-}" = "--force" ] && { force=1 && shift; }
  if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
  dir=$(realpath -m -- "$1")
  [ "$dir" != / ] || usage
  count=${2:-3000}
  [[ $count =~ ^[1-9][0-9]*$ ]] || { echo "COUNT must be a positive number: $count" >&2; exit 2; }
  if [ -n "$(ls -A -- "$dir" 2>/dev/null)" ] && [ "$force" -eq 0 ]; then
    echo "$dir is not empty: refusing to write into it (--force replaces it)" >&2
    exit 1
  fi
  ensure_command soffice libreoffice-writer-nogui
  ensure_command zip zip
  mkdir -p "$(dirname "$dir")"
  # Global so the exit trap still sees it after main returns.
  WORK_DIR=$(mktemp -d "$(dirname "$dir")/.make-bench-corpus.XXXXXX")
  trap 'rm -rf "$WORK_DIR"' EXIT
  work=$WORK_DIR pool="$WORK_DIR/pool.txt"
  write_pool >"$pool"
  echo "Prose pool: $(wc -l <"$pool") paragraphs, $(du -h "$pool" | cut -f1)"
  [ -s "$pool" ] || { echo "no prose found in /usr/share/doc" >&2; exit 1; }
  plan_documents "$work" "$pool" "$count"
  convert_all "$work"
  place_converted "$work"
  pack_archives "$work"
  rm -rf -- "$dir"
  mv -- "$work/tree" "$dir"
  summarize "$dir"
}

main "$@"
