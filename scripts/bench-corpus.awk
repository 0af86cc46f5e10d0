# Writes the documents of scripts/make-bench-corpus.sh from its paragraph pool (the input:
# one paragraph a line). Run with LC_ALL=C and the variables work (the build folder), count,
# seed, batch (flat ODF sources per conversion folder) and ns (the ODF namespaces).
#
# Document i (1..count) gets, from rand() after srand(seed) in a fixed order: a kind, a
# folder, a size (1 KB..200 KB of text, log-uniform) and a run of consecutive paragraphs
# from a random start; every seventh starts with a non-ASCII paragraph. Its name is the
# first words of its title (its first paragraph's words) and its number. The first
# members_per_archive documents go into work/zip1, the next ones into work/zip2 (the two
# .zip archives), the rest into work/tree. Text kinds (txt, md, html) are written there
# directly; office kinds are written as flat ODF text to work/src/<ext>/bNNN/dNNNNN.fodt
# and listed in work/manifest as "<ext> dNNNNN <destination below work>", whose folder is
# made here.

function pick(list, parts, n) {
  n = split(list, parts, " ")
  return parts[int(rand() * n) + 1]
}

function choose_kind(r) {
  r = rand() * 100
  if (r < 18) return "txt"
  if (r < 26) return "md"
  if (r < 38) return "html"
  if (r < 60) return "docx"
  if (r < 65) return "doc"
  if (r < 75) return "odt"
  if (r < 80) return "rtf"
  return "pdf"
}

# A folder up to three levels deep, as in a documents folder ("" is the top).
function choose_folder(depth, folder) {
  depth = int(rand() * 10)
  depth = depth < 1 ? 0 : depth < 4 ? 1 : depth < 7 ? 2 : 3
  if (depth == 0) return ""
  folder = pick("Work Personal Projects Archive Downloads Notes Reports Letters Manuals Research")
  if (depth >= 2) folder = folder "/" pick("drafts final shared old reviews 2019 2020 2021 2022 2023 2024")
  if (depth >= 3) folder = folder "/" pick("q1 q2 q3 q4 misc team clients meetings")
  return folder
}

# Fills para[1..n] with paragraphs totalling at least size bytes; returns n.
function choose_paragraphs(i, size, k, bytes, n) {
  n = 0
  bytes = 0
  if (i % 7 == 0 && nonascii_count > 0) {
    para[++n] = pool[nonascii[int(rand() * nonascii_count) + 1]]
    bytes = length(para[n])
  }
  k = int(rand() * pool_count) + 1
  while (bytes < size) {
    para[++n] = pool[k]
    bytes += length(pool[k]) + 2
    k = k % pool_count + 1
  }
  return n
}

# The first words (letters and digits only) of s, at most max of them.
function first_words(s, max, words, n, j, out, w) {
  n = split(s, words, " ")
  out = ""
  for (j = 1; j <= n && max > 0; j++) {
    w = words[j]
    gsub(/[^A-Za-z0-9]/, "", w)
    if (w == "") continue
    out = out == "" ? w : out " " w
    max--
  }
  return out == "" ? "Untitled" : out
}

# A file name's stem: the first four words, cut to 40 characters as people name files.
function slug(s) {
  s = tolower(first_words(s, 4))
  gsub(/ /, "-", s)
  s = substr(s, 1, 40)
  sub(/-+$/, "", s)
  return s
}

function ensure_dir(dir, quoted) {
  if (dir in made_dirs) return
  made_dirs[dir] = 1
  quoted = dir
  gsub(/'/, "'\\''", quoted)
  if (system("mkdir -p '" quoted "'") != 0) exit 1
}

function escape_xml(s) {
  gsub(/&/, "\\&amp;", s)
  gsub(/</, "\\&lt;", s)
  gsub(/>/, "\\&gt;", s)
  return s
}

function wrap(s, width, words, n, j, line, out) {
  n = split(s, words, " ")
  line = ""
  out = ""
  for (j = 1; j <= n; j++) {
    if (line != "" && length(line) + 1 + length(words[j]) > width) {
      out = out line "\n"
      line = words[j]
    } else line = line == "" ? words[j] : line " " words[j]
  }
  return out line
}

# A section heading comes before every fifth paragraph after the first.
function starts_section(k) { return k > 1 && k % 5 == 1 }

function write_txt(path, title, n, k) {
  print title > path
  print substr("==========================================================================", 1, length(title) < 74 ? length(title) : 74) > path
  for (k = 1; k <= n; k++) printf "\n%s\n", wrap(para[k], 76) > path
  close(path)
}

# Markdown: headings, and every seventh paragraph as a list of its sentences.
function write_md(path, title, n, k, items, m, j) {
  printf "# %s\n", title > path
  for (k = 1; k <= n; k++) {
    if (starts_section(k)) printf "\n## %s\n", first_words(para[k], 5) > path
    if (k % 7 == 3) {
      m = split(para[k], items, ". ")
      printf "\n" > path
      for (j = 1; j <= m; j++) printf "- %s\n", items[j] > path
    } else printf "\n%s\n", para[k] > path
  }
  close(path)
}

# HTML pages; every eighth one carries an inline style sheet and script, as saved pages do.
function write_html(path, i, title, n, k) {
  printf "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n", escape_xml(title) > path
  if (i % 8 == 0) {
    print "<style>\nbody { font-family: sans-serif; margin: 2em auto; max-width: 42em; }\nh1, h2 { color: #234; }\n.note { background: #eef; padding: 0.5em; }\n</style>" > path
    print "<script>\ndocument.addEventListener('DOMContentLoaded', function () {\n  var sections = document.querySelectorAll('h2');\n  for (var i = 0; i < sections.length; i++) sections[i].id = 'section-' + i;\n});\n</script>" > path
  }
  printf "</head>\n<body>\n<h1>%s</h1>\n", escape_xml(title) > path
  for (k = 1; k <= n; k++) {
    if (starts_section(k)) printf "<h2>%s</h2>\n", escape_xml(first_words(para[k], 5)) > path
    printf "<p%s>%s</p>\n", k % 9 == 4 ? " class=\"note\"" : "", escape_xml(para[k]) > path
  }
  print "</body>\n</html>" > path
  close(path)
}

function write_fodt(path, title, n, k) {
  printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document %s office:mimetype=\"application/vnd.oasis.opendocument.text\">\n", ns > path
  print " <office:styles>\n  <style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" style:default-outline-level=\"1\">\n   <style:text-properties fo:font-size=\"16pt\" fo:font-weight=\"bold\"/>\n  </style:style>\n  <style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" style:family=\"paragraph\" style:default-outline-level=\"2\">\n   <style:text-properties fo:font-size=\"13pt\" fo:font-weight=\"bold\"/>\n  </style:style>\n </office:styles>" > path
  print " <office:body>\n  <office:text>" > path
  printf "   <text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">%s</text:h>\n", escape_xml(title) > path
  for (k = 1; k <= n; k++) {
    if (starts_section(k)) printf "   <text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">%s</text:h>\n", escape_xml(first_words(para[k], 5)) > path
    printf "   <text:p>%s</text:p>\n", escape_xml(para[k]) > path
  }
  print "  </office:text>\n </office:body>\n</office:document>" > path
  close(path)
}

function write_document(i, kind, folder, n, title, base, dir, name, id, source) {
  title = first_words(para[1], 6)
  base = i <= members_per_archive ? "zip1" : i <= 2 * members_per_archive ? "zip2" : "tree"
  dir = base (folder == "" ? "" : "/" folder)
  name = slug(para[1]) "-" i "." kind
  ensure_dir(work "/" dir)
  if (kind == "txt" || kind == "md" || kind == "html") {
    if (kind == "txt") write_txt(work "/" dir "/" name, title, n)
    else if (kind == "md") write_md(work "/" dir "/" name, title, n)
    else write_html(work "/" dir "/" name, i, title, n)
    return
  }
  id = sprintf("d%05d", i)
  source = sprintf("%s/src/%s/b%03d", work, kind, int(made[kind] / batch))
  made[kind]++
  ensure_dir(source)
  write_fodt(source "/" id ".fodt", title, n)
  print kind, id, dir "/" name > (work "/manifest")
}

{
  pool[++pool_count] = $0
  if ($0 ~ /[\200-\377]/) nonascii[++nonascii_count] = pool_count
}

END {
  srand(seed)
  # Two archives of a few dozen documents each, fewer in a small corpus.
  members_per_archive = int(count / 80) < 36 ? int(count / 80) : 36
  ensure_dir(work "/tree")
  ensure_dir(work "/src")
  printf "" > (work "/manifest")
  for (i = 1; i <= count; i++) {
    kind = choose_kind()
    folder = choose_folder()
    size = int(exp(log(1024) + rand() * log(200)))
    n = choose_paragraphs(i, size)
    write_document(i, kind, folder, n)
  }
  close(work "/manifest")
}
