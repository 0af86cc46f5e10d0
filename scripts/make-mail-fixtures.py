#!/usr/bin/env python3
"""Writes the hand-made web and mail fixtures the extractor tests read:
tests/fixtures/office/sample.html, sample.mht and sample.eml (LibreOffice cannot
make web archives or mail). Run by hand, once; the output is committed.

Each carries the marker word serlix<ext>word, the phrase "quarterly lighthouse
report", the Chinese sentence, a 2x2 table alpha|beta / gamma|delta and a
two-item list (tests/fixtures/office/README.md). Words that must NOT come out
(hidden...word) sit in a script, a style, a comment and a mail attachment.
"""
import base64
import os
import quopri

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "office")
CN = "中文搜索测试文档"


def body(word):
    return f"""<h1>Serlix heading {word}</h1>
<p>This quarterly lighthouse report is a fixture for the <a href="https://example.org/{word}">{word}</a> extractor.</p>
<p>{CN}</p>
<table border="1">
<tr><td>alpha</td><td>beta</td></tr>
<tr><td>gamma</td><td>delta</td></tr>
</table>
<ul>
<li>Item listone</li>
<li>Item listtwo</li>
</ul>"""


def write(name, data):
    path = os.path.join(OUT, name)
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
        f.write(data)


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


def html():
    # UTF-8, charset in a meta element.
    page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Serlix page serlixhtmlword</title>
<style>p {{ margin: 0 }} .hiddenstyleword {{ }}</style>
<script>var hiddenscriptword = "<p>no</p>";</script>
</head>
<body>
<!-- hiddencommentword -->
{body("serlixhtmlword")}
<p>pagefooter &amp; more&nbsp;text</p>
</body>
</html>
"""
    write("sample.html", page.encode("utf-8"))


def mht():
    # multipart/related; the page in GBK (labelled gb2312), quoted-printable; an image part.
    page = f"""<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312"><title>Serlix archive serlixmhtword</title></head>
<body>{body("serlixmhtword")}<img src="pic.png"></body></html>
"""
    qp = quopri.encodestring(page.encode("gbk").replace(b"\n", b"\r\n")).decode("ascii")
    png = base64.encodebytes(b"\x89PNG\r\n\x1a\n" + b"\0" * 32).decode("ascii")
    write("sample.mht", crlf(f"""From: <Saved by Serlix fixture script>
Subject: Serlix archive serlixmhtword
MIME-Version: 1.0
Content-Type: multipart/related; type="text/html"; boundary="----=_NextPart_000_0000_01D9"

This is a multi-part message in MIME format.

------=_NextPart_000_0000_01D9
Content-Type: text/html; charset="gb2312"
Content-Transfer-Encoding: quoted-printable
Content-Location: file:///C:/serlix/sample.htm

{qp}
------=_NextPart_000_0000_01D9
Content-Type: image/png
Content-Transfer-Encoding: base64
Content-Location: file:///C:/serlix/pic.png

{png}
------=_NextPart_000_0000_01D9--
"""))


def eml():
    # multipart/mixed: plain text (base64), HTML (quoted-printable), an attachment.
    plain = ("Serlix heading serlixemlword\nThis quarterly lighthouse report is a fixture "
             f"for the serlixemlword extractor.\n{CN}\n")
    plain64 = base64.encodebytes(plain.encode("utf-8")).decode("ascii")
    html_qp = quopri.encodestring(
        f"<html><body>{body('serlixemlword')}</body></html>\n".encode("utf-8")).decode("ascii")
    attachment = base64.encodebytes(b"hiddenattachmentword\n").decode("ascii")
    subject = "=?UTF-8?B?" + base64.b64encode(("Serlix mail " + CN).encode()).decode() + "?="
    write("sample.eml", crlf(f"""From: =?UTF-8?Q?Serlix_Sender?= <sender@example.org>
To: Recipient <recipient@example.org>
Subject: {subject}
 serlixemlword
Date: Thu, 17 Dec 2026 12:00:00 +0000
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="mixed-boundary"

This is a multi-part message in MIME format.
--mixed-boundary
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: base64

{plain64}
--mixed-boundary
Content-Type: text/html; charset=utf-8
Content-Transfer-Encoding: quoted-printable

{html_qp}
--mixed-boundary
Content-Type: text/plain; name="notes.txt"
Content-Disposition: attachment; filename="notes.txt"
Content-Transfer-Encoding: base64

{attachment}
--mixed-boundary--
"""))


if __name__ == "__main__":
    html()
    mht()
    eml()
