// Decodes an encoded image for recognition without ever holding more pixels than
// the budget (CImageHeader::kMaxDecodedPixels). The header is read first: an image
// within the budget is decoded whole; a larger JPEG that the decoder reads band by
// band is decoded at 1/2, 1/4 or 1/8 of its size (the smallest reduction that fits);
// any other image above the budget, and bytes whose header is no image's, are not
// decoded at all (a PNG decoder asked for a reduced picture still decodes it whole
// first). A reduction or refusal is logged once, one line for the image.
// Stateless; any thread.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

#include "image/ImageHeader.h"

// The factor (1, 2, 4 or 8) by which the image of header is made smaller while it
// is decoded; 0 when it is not decoded.
int DecodeReduction(const CImageHeader& header);

// The image as a three-channel 8-bit colour picture (BGR); empty when it is
// refused or does not decode.
cv::Mat DecodeImageForOcr(const unsigned char* data, size_t size);
