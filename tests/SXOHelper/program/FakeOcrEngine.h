// A stand-in for the OCR engine's flat interface and embedded networks, for tests
// of the helper program without the real networks. It decodes the image with
// OpenCV: an undecodable or all-white image gives no text, any other image the
// control's text (or "fake text <width>x<height>"; with FAKE_OCR_TEXT_CHARS=n in
// the environment, n times "x"). With FAKE_OCR_ENGINE_LOG set it
// appends "init <threads> <gpu>" and "detect <width>x<height>" lines to that file.
// One thread at a time (the helper serialises its calls).
#pragma once

#include <string>

struct FakeOcrEngineControl {
    int initFailures = 0;  // roncInit gives null this many times first
    int inits = 0;         // successful roncInit calls
    int threads = 0;       // arguments of the last roncInit
    int gpuIndex = 0;
    bool hadOptions = false;  // the last roncDetect got an options record
    int useDirection = 0;     // of that record
    int majorityDirection = 0;
    int longSideLimit = 0;
    std::string text;  // when not empty, the text of every image with text
};

FakeOcrEngineControl& FakeOcrEngine();
