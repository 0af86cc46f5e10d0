// The networks compiled into the program (target sxocrmodels), each a model
// block (OnnxNet.h): pass det and cls as both structure and weights to
// roncInit, rec as the structure and recOneThread (its one-thread form) as the weights.
// The recogniser's dictionary is the Qt resource ":/modelcpp/dict/chs.txt"
// (resource file base name "ocrdict"). Read-only data, any thread.
#pragma once

struct OcrModelBlocks {
    const unsigned char* det;
    const unsigned char* cls;
    const unsigned char* rec;
    const unsigned char* recOneThread;
};

const OcrModelBlocks& EmbeddedOcrModels();
