// A shared module of ours that a program loads only when it first needs it, so
// that its start-up does not pay for libraries most of its runs never call (the
// extractor programs start once per document). The module is looked up only in
// folders given relative to the running program's own (/proc/self/exe), by
// default that folder itself, never through a library search path or the working
// folder, so nothing a document or its folder supplies can be loaded in its
// stead. It is opened on first use with RTLD_LAZY | RTLD_LOCAL (none of its
// symbols leaking into the program's scope) and stays loaded until the process
// ends. Lazy: a function is bound when first called, as for the libraries a
// program links, so a module over a large library (QtCore, ICU, libgsf) costs
// only the functions a document uses; binding all of them at load costs a run
// about 2 million instructions more. Libraries built to bind at once (poppler)
// still do.
//
// A module that cannot be loaded, or lacks the symbol asked for, gives a null
// symbol and a message (Error()); the first failure is final for the process.
// One object per module, kept as a function-local static so that nothing runs
// before main; safe to use from several threads.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// Declares an entry of a module: a C name that dlsym finds, visible although the
// module's other symbols are hidden.
#define SX_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

class CLazyModule {
public:
    // fileName: the module's file name ("libsxofficezip.so"); folders: where to look,
    // in order, relative to the program's folder ("" is that folder, "lib/" its
    // "lib" subfolder); the first folder that holds the file is taken.
    explicit CLazyModule(const char* fileName, std::vector<std::string> folders = {""});
    CLazyModule(const CLazyModule&) = delete;
    CLazyModule& operator=(const CLazyModule&) = delete;

    // The address of the symbol, loading the module first; null on failure.
    void* Symbol(const char* name);
    // The same, as a function of type F (for example bool(const char*)).
    template <typename F>
    F* Function(const char* name) {
        return reinterpret_cast<F*>(Symbol(name));
    }
    // Why the last load or look-up failed; empty when none did.
    std::string Error() const;

    // The folder that holds the running program, without a trailing "/"; empty
    // when /proc/self/exe cannot be read.
    static std::string ProgramFolder();

private:
    void Load();

    const std::string m_fileName;
    const std::vector<std::string> m_folders;
    mutable std::mutex m_mutex;
    std::once_flag m_loaded;
    void* m_handle = nullptr;
    std::string m_error;
};
