// Chooses the binary-format walker by stream names (see Ole2Reader.h).
#include "Ole2Reader.h"

#include "ExcelBinaryReader.h"
#include "Ole2Storage.h"
#include "PowerPointBinaryReader.h"
#include "WordBinaryReader.h"

// Tests the streams in a fixed order, and the first match decides: a failing reader ends the call
// without trying the next. The storage reads from bytes without copying them, so bytes must stay
// unchanged until the reader returns.
bool Ole2ToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    COle2Storage storage;
    if (!storage.Open(bytes)) {
        return false;
    }
    if (storage.HasStream("WordDocument")) {
        return WordBinaryToText(storage, options, utf8Text);
    }
    if (storage.HasStream("Workbook") || storage.HasStream("Book")) {
        return ExcelBinaryToText(storage, options, utf8Text);
    }
    if (storage.HasStream("PowerPoint Document")) {
        return PowerPointBinaryToText(storage, options, utf8Text);
    }
    return false;
}
