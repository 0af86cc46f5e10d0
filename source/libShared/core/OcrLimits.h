// How long one document may hold the OCR helper. The helper stops a PDF's page
// loop at these limits; document text access waits for an answer a little longer
// than the helper can take, so that a client never gives up while the helper still
// works for it (its next request would queue behind that work). Constants only.
#pragma once

// Pages of one PDF that are recognised: the first pages (title, abstract, contents)
// carry what a search finds a scanned document by, while a scanned book would
// otherwise hold the helper, and every document waiting for it, for hours.
inline constexpr int kMaxOcrPages = 50;
// Time one PDF page may take, its rendering included: a 150 dpi page is recognised
// in 1 to 4 s on two cores, so this leaves room for a busy machine. A document's
// budget is this times its pages (at most kMaxOcrPages).
inline constexpr int kOcrPageBudgetMs = 10000;
// Opening a PDF and counting its pages, or rendering one page, must end within
// this: a sound PDF opens in well under a second and a page renders in a few
// seconds; one that needs longer (a damaged or sparse file whose cross-reference
// table is rebuilt over gigabytes) is not worth recognising.
inline constexpr int kPdfCallBoundMs = 20000;
// The most one PDF may hold the helper: its open and its pages' budget (a page is
// tested against the budget once it is done, so the last one may overrun by one
// page's budget).
inline constexpr int kMaxPdfOcrMs = kPdfCallBoundMs + (kMaxOcrPages + 1) * kOcrPageBudgetMs;
