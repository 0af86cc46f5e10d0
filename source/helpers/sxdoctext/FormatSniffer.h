// Which reader of the office-text layer a document goes to, told from its first
// bytes, the member names of a zip, and only then from its suffix, so that a
// .doc that is really RTF, HTML or Open XML is still read. Pure functions.
//
// Signatures: "PK\3\4" (or "PK\5\6") zip; D0 CF 11 E0 A1 B1 1A E1 OLE2 compound
// file; "{\rtf" RTF; XML whose root is <office:document> flat OpenDocument,
// <FictionBook> FB2; a mail or web-archive header block (Header-Name: value
// lines with MIME-Version, Content-Type, From, Subject, ...) MIME; "<html",
// "<!doctype html", "<head", "<body" markup HTML.
#pragma once

#include <string>

#include "ZipPackage.h"

enum class OfficeFormat {
    Unknown,
    Zip,  // look at the members (ZipKind)
    Ole2,
    Rtf,
    FlatOdf,
    Fb2,
    Mime,
    Html,
};

enum class ZipKind {
    Unknown,
    Docx,
    Xlsx,
    Xlsb,
    Pptx,
    Odf,
    Epub,
    IWork,         // an iWork file of the XML generation (index.xml / index.apxl)
    IWorkArchive,  // an iWork file of the protobuf generation (Index/*.iwa): not read
};

// The format by content; Unknown when nothing matches.
OfficeFormat SniffFormat(const std::string& bytes);

// The kind of an opened zip package by its members.
ZipKind SniffZipKind(const CZipPackage& zip);

// The format by suffix (lower-case, no dot) for documents whose content said
// nothing: web pages, web archives, mail and RTF.
OfficeFormat FormatFromSuffix(const std::string& suffix);
