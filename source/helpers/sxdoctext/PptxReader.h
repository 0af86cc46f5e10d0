// Text of Open XML presentations (pptx, pptm, ppsx, ppsm, potx, potm): the slides
// in show order (ppt/presentation.xml <p:sldIdLst><p:sldId r:id>, resolved by its
// .rels; ppt/slides/slideN.xml in numeric order when that list is missing), each
// followed by its notes page and its comments, and a blank line. In a slide,
// every DrawingML paragraph <a:p> of <a:r><a:t> runs is a line (<a:br/> breaks
// it), <a:tbl><a:tr><a:tc> tables are rows of tabs; a paragraph with a bullet
// (<a:buChar>, <a:buAutoNum>, or a body placeholder without <a:buNone>) is a list
// item. Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package holds no readable presentation part and no slide.
bool PptxToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
