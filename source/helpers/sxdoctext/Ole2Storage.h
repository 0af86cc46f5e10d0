// Read access to an OLE2 compound file (the container of binary Word, Excel and
// PowerPoint documents and their WPS/ET/DPS kin) held in memory, over libgsf's
// OLE2 reader. Only top-level streams are read, each whole into memory under a
// size cap. One object per document, used on one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct _GsfInfile GsfInfile;
typedef struct _GsfInput GsfInput;

class COle2Storage {
public:
    COle2Storage();
    ~COle2Storage();
    COle2Storage(const COle2Storage&) = delete;
    COle2Storage& operator=(const COle2Storage&) = delete;

    // Opens the compound file in `bytes`, which must outlive this object (it is not
    // copied). False when the bytes are not an OLE2 file or its directory is damaged.
    bool Open(const std::string& bytes);

    bool HasStream(const char* name) const;

    // Reads the top-level stream `name` whole into `out`. False when it is missing,
    // larger than maxBytes, or a sector of it cannot be read.
    bool ReadStream(const char* name, size_t maxBytes, std::string& out) const;

private:
    struct GObjectUnref {
        void operator()(void* object) const;
    };
    std::unique_ptr<GsfInput, GObjectUnref> m_input;
    std::unique_ptr<GsfInfile, GObjectUnref> m_infile;
};
