// OpenCV's decode flag for a colour picture made smaller while it is decoded, by
// the factor CImageHeader::DecodeReduction gives (1, 2, 4 or 8). Header only, for
// the code that links OpenCV's image codecs. Any thread.
#pragma once

#include <opencv2/imgcodecs.hpp>

inline int ReducedColorFlag(int reduction) {
    switch (reduction) {
        case 2:
            return cv::IMREAD_REDUCED_COLOR_2;
        case 4:
            return cv::IMREAD_REDUCED_COLOR_4;
        case 8:
            return cv::IMREAD_REDUCED_COLOR_8;
        default:
            return cv::IMREAD_COLOR;
    }
}
