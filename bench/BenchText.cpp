// Generated document text (see BenchText.h).
#include "BenchText.h"

// Builds text from randomly picked whole words until chars is reached, so the last may overshoot;
// words must not be empty.
QString MakeBenchText(const std::vector<QString>& words, std::mt19937& generator, int chars) {
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    QString text;
    while (text.size() < chars) {
        text += words[pick(generator)] + (pick(generator) % 12 == 0 ? "\n" : " ");
    }
    return text;
}
