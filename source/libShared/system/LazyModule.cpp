// Shared modules loaded on first use from the program's own folder (see LazyModule.h).
#include "system/LazyModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <utility>

// Finds a module file by folders relative to the running executable, opens it once and resolves
// names in it. The first Symbol call runs Load through call_once and later calls go on to dlsym,
// so a load that failed is not tried again. m_handle and m_error are shared between threads under
// m_mutex.
CLazyModule::CLazyModule(const char* fileName, std::vector<std::string> folders)
    : m_fileName(fileName), m_folders(std::move(folders)) {}

std::string CLazyModule::ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path));
    // readlink adds no terminating null and cuts a long path silently, so a length that fills the
    // buffer counts as a failure.
    if (length <= 0 || size_t(length) >= sizeof(path)) {
        return std::string();
    }
    const std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/'));
}

void CLazyModule::Load() {
    const std::string folder = ProgramFolder();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (folder.empty()) {
        m_error = m_fileName + ": the program's folder cannot be found";
        return;
    }
    for (const std::string& subfolder : m_folders) {
        // An absolute path: dlopen then searches nothing.
        const std::string path = folder + "/" + subfolder + m_fileName;
        // Only a missing file moves the search on; one that exists but does not load ends it,
        // keeping dlopen's own reason in m_error.
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        m_handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (m_handle == nullptr) {
            const char* reason = ::dlerror();
            m_error = reason != nullptr ? reason : path + ": cannot be loaded";
        }
        return;
    }
    m_error = m_fileName + ": not found beside " + folder;
}

void* CLazyModule::Symbol(const char* name) {
    std::call_once(m_loaded, [this] { Load(); });
    // Taken after call_once, because Load locks this same non-recursive mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle == nullptr) {
        return nullptr;
    }
    void* symbol = ::dlsym(m_handle, name);
    if (symbol == nullptr) {
        m_error = m_fileName + ": no symbol " + name;
    }
    return symbol;
}

std::string CLazyModule::Error() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}
