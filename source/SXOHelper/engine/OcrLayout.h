// Lays the recognised blocks of one run out as plain text: blocks on one row
// are joined by a blank or one, two or four tabs by how far apart their left
// edges lie, and each new row starts a new line. Pure function, any thread.
#pragma once

#include "OcrStruct.h"

#include <string>
#include <vector>

// The blocks must already be in reading order (sortedBoxes).
std::string layoutTextBlocks(const std::vector<TextBlock>& blocks);
