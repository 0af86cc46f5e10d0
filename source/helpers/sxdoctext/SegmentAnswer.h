// The answer an extractor program (sxdoctext, sxformathelper) leaves in its
// caller's shared-memory segment (DocSegmentHeader, shm/ShareMemMgr.h), machine
// byte order:
//   offset 0, int32: n, the answer's byte count, at most segment size - 4, cut
//                    back so the text never ends inside a UTF-8 sequence
//   offset 4, n bytes: the UTF-8 text, no terminator; the rest is left as it was
// Pure function over a mapped region, any thread.
#pragma once

#include <cstddef>
#include <string_view>

// Writes text as the answer into a region of regionSize bytes (at least 4);
// returns n.
size_t WriteSegmentAnswer(char* region, size_t regionSize, std::string_view text);
