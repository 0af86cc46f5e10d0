// The three networks compiled into the program (target sxocrmodels), each a
// model block (OnnxNet.h): pass each as both structure and weights to roncInit.
// The recogniser's dictionary is the Qt resource ":/modelcpp/dict/chs.txt"
// (resource file base name "ocrdict"). Read-only data, any thread.
#pragma once

struct OcrModelBlocks {
    const unsigned char* det;
    const unsigned char* cls;
    const unsigned char* rec;
};

const OcrModelBlocks& EmbeddedOcrModels();
