// Generated document text for the benchmarks: words drawn from a vocabulary by a
// caller's fixed-seed generator, so every run writes the same documents. Any
// thread (each with its own generator).
#pragma once

#include <QString>
#include <random>
#include <vector>

// At least chars characters of words, each followed by a space or, about one time
// in twelve, a line feed.
QString MakeBenchText(const std::vector<QString>& words, std::mt19937& generator, int chars);
