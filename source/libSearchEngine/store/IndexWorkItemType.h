// The kinds of work the indexing pipeline applies to a volume's index, one per
// write operation of CIndex. The pipeline stores the kind as an int in its work
// items, so the values are fixed; values above ReturnFile are ignored (nothing
// runs and nothing is counted).
#pragma once

enum class IndexWorkItemType : int {
    NoWork = 0,          // nothing to do; counts as done
    AddFile = 1,         // CIndex::AddFile(document, wait)
    UpdateFile = 2,      // CIndex::UpdateFile(document, wait)
    DeleteFile = 3,      // CIndex::DeleteFile(file id, wait)
    RenameFile = 4,      // CIndex::RenameFile(old path, new path, wait)
    RemoveFile = 5,      // CIndex::RemoveFile(file id, wait)
    RemoveFileType = 6,  // CIndex::RemoveFileType(extension without the dot)
    ReturnFile = 7,      // CIndex::ReturnFile(file id, wait)
};

// Whether a stored kind names an operation (1 to 7); 0 and unknown kinds run nothing.
inline bool IsIndexWorkKind(int kind) {
    return kind >= static_cast<int>(IndexWorkItemType::AddFile) &&
           kind <= static_cast<int>(IndexWorkItemType::ReturnFile);
}
