// The calling side of module entries (see ModuleCall.h).
#include "system/ModuleCall.h"

#include <new>

// Receives a module's bytes or error through C callbacks whose context is the CModuleResult
// itself; Take then raises a recorded failure as an exception.
void CModuleResult::Assign(void* context, const char* data, size_t size) noexcept {
    auto* self = static_cast<CModuleResult*>(context);
    try {
        self->m_result.assign(data, size);
    } catch (const std::exception& error) {
        Fail(context, error.what());
    }
}

void CModuleResult::Fail(void* context, const char* message) noexcept {
    auto* self = static_cast<CModuleResult*>(context);
    self->m_failed = true;
    self->m_named = message != nullptr;
    try {
        self->m_error = message != nullptr ? message : "";
    } catch (const std::bad_alloc&) {
        // With no memory for the text the failure still stands in m_failed, and Take throws the
        // unnamed message.
        self->m_named = false;
    }
}

bool CModuleResult::Take(int status) {
    if (m_failed || status == kSxModuleError) {
        throw std::runtime_error(m_named ? m_error : "unknown module error");
    }
    return status == kSxModuleTrue;
}
