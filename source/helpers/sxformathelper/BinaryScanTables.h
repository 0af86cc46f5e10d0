// Constant tables of the binary text scan (BinaryTextScan.h), generated at build
// time by scripts/binary-scan/gen_tables.py from the documented data files there:
// - kCommonCharList: the 7,149 UTF-16 code units that runs may hold (BMP, no
//   surrogates); members below U+0100 are decided by the single-byte table instead;
// - kScriptClassTable: one script class per block of 16 code units (index = unit >> 4),
//   0 for no class; a UTF-16 run keeps to one class;
// - kPairWeightTable and kGarbleBias: the text score's logistic model over the bytes
//   9..126: 118 unigram weights (index = byte - 9), then 118 x 118 pair weights at
//   118 + (second - 9) * 118 + (first - 9).
// Read-only data; any thread.
#pragma once

#include <QtGlobal>

constexpr int kCommonCharCount = 7149;
constexpr int kScriptClassBlocks = 4096;
constexpr int kWeightFirstByte = 9;
constexpr int kWeightLastByte = 126;
constexpr int kWeightSpan = kWeightLastByte - kWeightFirstByte + 1;
constexpr int kPairWeightCount = kWeightSpan + kWeightSpan * kWeightSpan;

extern const quint16 kCommonCharList[kCommonCharCount];
extern const qint8 kScriptClassTable[kScriptClassBlocks];
extern const float kPairWeightTable[kPairWeightCount];
extern const float kGarbleBias;
