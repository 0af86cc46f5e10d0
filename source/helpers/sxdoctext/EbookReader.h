// Text of e-books: EPUB and Kobo's KEPUB (a zip: META-INF/container.xml names
// the package document (<rootfile full-path>); its <manifest><item id href> and
// <spine><itemref idref> give the XHTML content documents in reading order) and
// FictionBook 2 (one XML file: <description><title-info><book-title>, then each
// <body> with its <section>, <title>, <p>, <v> and <table>; embedded <binary>
// images skipped). Content documents that are not well-formed XML are skipped.
// Pure functions, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package names no readable package document.
bool EpubToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
// False when bytes are not a FictionBook XML file.
bool Fb2ToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);
