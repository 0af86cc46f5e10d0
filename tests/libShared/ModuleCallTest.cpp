// The plain C boundary of module entries: what an entry gives back arrives whole,
// its answer is kept, and an error that escapes its work is caught on its side
// and raised again on the caller's with the same message, never crossing the
// boundary as a C++ exception.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "system/ModuleCall.h"

namespace {

// Stands in for an entry: what a module's code does with the sink it is handed.
int Entry(const SxModuleSink* sink, const std::function<bool()>& work) {
    return RunModuleEntry(sink, work);
}

TEST(ModuleCallTest, ResultsAndErrorsCrossAsTheEntryLeftThem) {
    struct Case {
        const char* name;
        std::function<bool(const SxModuleSink*)> work;
        bool answer;
        std::string result;
        const char* error;  // the message the caller sees thrown, or null
    } const kCases[] = {
        {"true with bytes",
         [](const SxModuleSink* sink) {
             GiveModuleResult(sink, std::string("a\0b\xFF", 4));
             return true;
         },
         true, std::string("a\0b\xFF", 4), nullptr},
        {"false", [](const SxModuleSink*) { return false; }, false, "kept", nullptr},
        {"standard error",
         [](const SxModuleSink*) -> bool { throw std::runtime_error("archive layer failed"); },
         false, "kept", "archive layer failed"},
        {"allocation failure", [](const SxModuleSink*) -> bool { throw std::bad_alloc(); }, false,
         "kept", "std::bad_alloc"},
        {"unnamed error", [](const SxModuleSink*) -> bool { throw 7; }, false, "kept",
         "unknown module error"},
    };
    for (const Case& c : kCases) {
        std::string result = "kept";
        CModuleResult call(result);
        const SxModuleSink* sink = call.Sink();
        const int status = Entry(sink, [&] { return c.work(sink); });
        if (c.error == nullptr) {
            EXPECT_EQ(call.Take(status), c.answer) << c.name;
        } else {
            EXPECT_EQ(status, kSxModuleError) << c.name;
            try {
                call.Take(status);
                ADD_FAILURE() << c.name << ": no error raised";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), c.error) << c.name;
            }
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
}

}  // namespace
