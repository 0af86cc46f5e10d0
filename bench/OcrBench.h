// The "ocr" benchmark of serlix-bench: milliseconds and peak memory of the OCR
// engine on a one-line image and an A4 page of about 40 lines, rendered here,
// with explicit thread counts.
#pragma once

int RunOcrBench(int argc, char** argv);
