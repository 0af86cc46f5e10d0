// Plain C types for calls into a module loaded with CLazyModule (LazyModule.h),
// so a program and its modules may each carry their own C++ runtime (a program
// links libstdc++ statically, a module uses the shared one): no C++ object, no
// allocation and no exception ever crosses the boundary.
//
// An entry takes its inputs as pointers and lengths, hands its result back through
// an SxModuleSink (the caller's code copies the bytes, the module frees nothing of
// the caller's) and returns an SxModuleStatus. An error that escapes the module's
// work is caught inside the module and reported through the sink's fail function;
// the calling side raises it again as std::runtime_error with the same message, so
// the program ends as it did when the module's code was linked in.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

extern "C" {

enum SxModuleStatus : int { kSxModuleFalse = 0, kSxModuleTrue = 1, kSxModuleError = -1 };

struct SxModuleSink {
    void* context;
    // Replaces the caller's result with size bytes at data.
    void (*assign)(void* context, const char* data, size_t size);
    // Records the error that ended the module's work; message is null when it
    // carried none.
    void (*fail)(void* context, const char* message);
};
}

// Calling side: a sink that writes into one string, and the status check.
class CModuleResult {
public:
    explicit CModuleResult(std::string& result) : m_result(result) {}
    CModuleResult(const CModuleResult&) = delete;
    CModuleResult& operator=(const CModuleResult&) = delete;

    const SxModuleSink* Sink() { return &m_sink; }
    // Whether the entry answered true; throws the module's error when one escaped
    // it (an unnamed one as "unknown module error"), or when the result could not
    // be stored here.
    bool Take(int status);

private:
    static void Assign(void* context, const char* data, size_t size) noexcept;
    static void Fail(void* context, const char* message) noexcept;

    std::string& m_result;
    SxModuleSink m_sink{this, &Assign, &Fail};
    bool m_failed = false;
    bool m_named = false;
    std::string m_error;
};

// Module side: runs work (returning bool), catching what escapes it.
template <typename Work>
int RunModuleEntry(const SxModuleSink* sink, Work&& work) noexcept {
    try {
        return work() ? kSxModuleTrue : kSxModuleFalse;
    } catch (const std::exception& error) {
        sink->fail(sink->context, error.what());
    } catch (...) {
        sink->fail(sink->context, nullptr);
    }
    return kSxModuleError;
}

// Module side: hands bytes back to the caller.
inline void GiveModuleResult(const SxModuleSink* sink, const std::string& bytes) {
    sink->assign(sink->context, bytes.data(), bytes.size());
}
