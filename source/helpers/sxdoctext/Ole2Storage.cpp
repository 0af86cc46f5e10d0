// OLE2 compound-file access over libgsf (see Ole2Storage.h). One thread per object.
#include "Ole2Storage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

void COle2Storage::GObjectUnref::operator()(void* object) const {
    if (object) {
        g_object_unref(object);
    }
}

COle2Storage::COle2Storage() = default;
COle2Storage::~COle2Storage() {
    // The container holds a reference to its source; drop the container first.
    m_infile.reset();
    m_input.reset();
}

bool COle2Storage::Open(const std::string& bytes) {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    m_infile.reset();
    m_input.reset(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                       static_cast<gsf_off_t>(bytes.size()), FALSE));
    if (!m_input) {
        return false;
    }
    GError* error = nullptr;
    m_infile.reset(gsf_infile_msole_new(m_input.get(), &error));
    if (error) {
        g_error_free(error);
    }
    return m_infile != nullptr;
}

bool COle2Storage::HasStream(const char* name) const {
    if (!m_infile) {
        return false;
    }
    std::unique_ptr<GsfInput, GObjectUnref> child(gsf_infile_child_by_name(m_infile.get(), name));
    return child != nullptr;
}

bool COle2Storage::ReadStream(const char* name, size_t maxBytes, std::string& out) const {
    out.clear();
    if (!m_infile) {
        return false;
    }
    std::unique_ptr<GsfInput, GObjectUnref> child(gsf_infile_child_by_name(m_infile.get(), name));
    if (!child) {
        return false;
    }
    const gsf_off_t size = gsf_input_size(child.get());
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
        return false;
    }
    out.resize(static_cast<size_t>(size));
    // Read in slices: libgsf maps each read onto sectors, and a damaged chain fails
    // the read that reaches it rather than the open.
    constexpr size_t kSlice = 64 * 1024;
    for (size_t done = 0; done < out.size();) {
        const size_t n = std::min(kSlice, out.size() - done);
        if (!gsf_input_read(child.get(), n, reinterpret_cast<guint8*>(&out[done]))) {
            out.clear();
            return false;
        }
        done += n;
    }
    return true;
}
