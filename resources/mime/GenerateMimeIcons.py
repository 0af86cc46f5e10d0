#!/usr/bin/env python3
"""Writes the file-type icons of the search program, one SVG per MIME icon name.

usage: GenerateMimeIcons.py <freedesktop.org.xml> <out-folder> <out.qrc>

Names: the icon name of every type of the shared-mime-info database (its <icon>
element, else the type with "/" turned into "-"), every <generic-icon>, and the
names the icon fallbacks ask for by themselves. Each icon is a page outline with
a band coloured by the kind of file and a short label (the first extension, else
the end of the type name). The .qrc lists them under ":/icons/Resources/mime/".
"application/octet-stream" gets no icon: an unknown type then takes the program's
code, text or plain fallbacks instead of a meaningless "BIN" page.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
SKIPPED = {"application-octet-stream"}
# Names the program's own fallbacks use; some are no icon name of the database.
EXTRA = {
    "application-vnd.ms-word": "DOC", "application-vnd.ms-excel": "XLS",
    "application-vnd.ms-powerpoint": "PPT", "application-pdf": "PDF", "image": "IMG",
    "application-x-archive": "ARC", "text-html": "HTML", "application-epub+zip": "EPUB",
    "text-xhtml+xml": "MAP", "text-x-c": "C", "text-richtext": "RTF", "text-enriched": "TXT",
    "application-wps-office.docx": "DOCX",
}
# First matching pattern decides the band colour.
KINDS = [
    (r"word|wordprocessing|opendocument\.text|msword|rtf|wps-office\.doc", "#2b5797"),
    (r"excel|spreadsheet|csv|wps-office\.xls|wps-office\.et", "#1e7145"),
    (r"powerpoint|presentation|wps-office\.ppt|wps-office\.dps", "#d24726"),
    (r"pdf|postscript", "#c4302b"),
    (r"epub|mobipocket|fictionbook|ebook|kindle", "#6d4c41"),
    (r"^image", "#8e44ad"),
    (r"^audio", "#c2185b"),
    (r"^video", "#00838f"),
    (r"zip|tar|compress|archive|rar|7z|gzip|bzip|xz|lzma|zstd|cpio|package|deb|rpm|iso", "#8d6e63"),
    (r"html|xml|xhtml", "#e44d26"),
    (r"^text-x-|script|source|java|python|perl|ruby|php|shell", "#00897b"),
    (r"font", "#546e7a"),
    (r"^text", "#607d8b"),
    (r"executable|sharedlib|object|firmware", "#455a64"),
]


def kind_colour(name):
    for pattern, colour in KINDS:
        if re.search(pattern, name):
            return colour
    return "#78909c"


def label_for(name, globs):
    for pattern in globs:
        match = re.fullmatch(r"\*\.([A-Za-z0-9+]{1,5})", pattern)
        if match:
            return match.group(1).upper()[:4]
    tail = re.split(r"[-.+]", name)[-1]
    return (tail or name).upper()[:4]


def icon_svg(label, colour):
    size = {1: 8, 2: 7.5, 3: 6.5}.get(len(label), 5.2)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
        '<path d="M5 2.5h10l4.5 4.5v14.5H5z" fill="#ffffff" stroke="#8a96a3" stroke-width="1.2" '
        'stroke-linejoin="round"/><path d="M15 2.5V7h4.5" fill="none" stroke="#8a96a3" '
        'stroke-width="1.2" stroke-linejoin="round"/>'
        f'<rect x="2.5" y="12" width="19" height="7.5" rx="1" fill="{colour}"/>'
        f'<text x="12" y="{17.9 - (8 - size) * 0.25:.2f}" font-family="DejaVu Sans, sans-serif" '
        f'font-weight="bold" font-size="{size}" fill="#ffffff" text-anchor="middle">{label}</text>'
        "</svg>\n")


def collect(database):
    names = dict(EXTRA)
    for mime in ET.parse(database).getroot().iter(NS + "mime-type"):
        mtype = mime.get("type")
        icon = mime.find(NS + "icon")
        name = icon.get("name") if icon is not None else mtype.replace("/", "-")
        globs = [g.get("pattern") for g in mime.iter(NS + "glob")]
        names.setdefault(name, label_for(name, globs))
        generic = mime.find(NS + "generic-icon")
        if generic is not None:
            names.setdefault(generic.get("name"), label_for(generic.get("name"), []))
    return {n: l for n, l in names.items() if n not in SKIPPED}


def main(database, out_dir, qrc_path):
    os.makedirs(out_dir, exist_ok=True)
    names = collect(database)
    entries = []
    for name in sorted(names):
        path = os.path.join(out_dir, name + ".svg")
        text = icon_svg(names[name], kind_colour(name))
        if not os.path.exists(path) or open(path).read() != text:
            with open(path, "w") as out:
                out.write(text)
        entries.append(f'    <file alias="Resources/mime/{name}.svg">{path}</file>')
    qrc = '<RCC>\n  <qresource prefix="/icons">\n' + "\n".join(entries) + "\n  </qresource>\n</RCC>\n"
    with open(qrc_path, "w") as out:
        out.write(qrc)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
