// The compiled-in model blocks; the symbols come from the generated assembler
// data (ocrmodels.c in the build folder, from OcrModels.c.in).
#include "OcrModels.h"

extern "C" {
extern const unsigned char sx_ocr_det_block[];
extern const unsigned char sx_ocr_cls_block[];
extern const unsigned char sx_ocr_rec_block[];
extern const unsigned char sx_ocr_rec_one_thread_block[];
}

const OcrModelBlocks& EmbeddedOcrModels() {
    static const OcrModelBlocks blocks = {sx_ocr_det_block, sx_ocr_cls_block, sx_ocr_rec_block,
                                          sx_ocr_rec_one_thread_block};
    return blocks;
}
