// Where document text access finds its helper programs and how long it waits for
// them. Defaults: the programs lie in the folder of the running executable; an
// extractor must start within 30 s and finish within 180 s; the OCR helper must
// accept a connection at once when it runs, or within 3.5 + 6.5 s of its start,
// is checked for life every 5 s, and answers within a minute more than it may
// spend on one PDF (core/OcrLimits.h: page cap times per-page budget, about 9 min)
// or within 5.5 min for one image.
//
// Test seams, read once per process from the environment (unset, empty or not a
// positive number: the default):
//   SX_DOCTEXT_PROGRAM        path of the office-document extractor
//   SX_FORMATHELPER_PROGRAM   path of the special-format extractor
//   SX_OCR_HELPER_PROGRAM     path of the OCR helper
//   SX_EXTRACT_START_WAIT_MS  / SX_EXTRACT_FINISH_WAIT_MS
//   SX_OCR_CONNECT_WAIT_MS    first connection wait
//   SX_OCR_START_WAIT_MS      wait for a freshly started helper to listen
//   SX_OCR_CHECK_INTERVAL_MS  liveness check of the helper during a request
//   SX_OCR_PDF_WAIT_MS        / SX_OCR_IMAGE_WAIT_MS  answer deadlines
// Any thread.
#pragma once

#include <QString>

inline constexpr char kOfficeExtractorName[] = "sxdoctext";
inline constexpr char kSpecialExtractorName[] = "sxformathelper";
inline constexpr char kOcrHelperName[] = "sxohelper";
inline constexpr char kOcrServerName[] = "SXRpcServer.OCR";

QString OfficeExtractorProgram();
QString SpecialExtractorProgram();
QString OcrHelperProgram();

int ExtractorStartWaitMs();
int ExtractorFinishWaitMs();

int OcrConnectWaitMs();
int OcrStartWaitMs();
int OcrCheckIntervalMs();
int OcrAnswerWaitMs(bool pdf);
