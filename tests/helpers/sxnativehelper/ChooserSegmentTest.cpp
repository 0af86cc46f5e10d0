// The chooser segment's request reading and answer writing on real segments, and
// the request dispatch of CNativeProcess for requests that show no dialog.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <string>

#include "ChooserSegment.h"
#include "NativeProcess.h"
#include "shm/ShareMemMgr.h"

namespace {

// A zero-filled chooser segment holding request at offset 0.
struct Segment {
    CShareMemMgr memory;
    explicit Segment(const std::string& request, size_t size = kChooserSegmentSize) {
        EXPECT_TRUE(memory.CreateUnique(size));
        // The copy is clipped to the segment's size and adds no terminator. A shorter request is
        // ended by the zeros already in the segment, while one of exactly size bytes leaves no
        // zero at all.
        std::memcpy(memory.GetAddress(), request.data(), std::min(request.size(), size));
    }
    // Takes the size as well as the address, so the string holds every byte of the segment, zeros
    // included. Reading from the address alone, as some checks below do, stops at the first zero.
    std::string Content() const { return std::string(memory.GetAddress(), memory.GetSize()); }
};

TEST(ChooserSegmentTest, RequestIsTheTrimmedJsonObjectBeforeTheFirstZero) {
    struct Case {
        std::string request;
        bool hasMethod;
        QString method;
    };
    // The refused cases fail at different steps: no bytes, an object without a method, valid JSON
    // that is an array, and text that does not parse. In the last case the zero is appended as a
    // char, because inside a literal it would end the string. The parser may see just the 14 bytes
    // before it.
    const Case kCases[] = {
        {R"({"method":"GetExistingDirectory","params":{"dir":"/home"}})", true,
         "GetExistingDirectory"},
        {"\n  \t"
         R"({"method":"x"})"
         "\r\n   ",
         true, "x"},
        {"", false, ""},
        {R"({"params":{}})", false, ""},
        {R"(["method"])", false, ""},
        {"not json", false, ""},
        {std::string(R"({"method":"a"})") + '\0' + "trailing garbage", true, "a"},
    };
    for (const Case& c : kCases) {
        Segment segment(c.request);
        QVariantMap request;
        EXPECT_EQ(readRequest(segment.memory, request), c.hasMethod) << c.request;
        // Refused requests are checked too: a map without the key gives an empty string, which is
        // what their rows expect.
        EXPECT_EQ(request.value("method").toString(), c.method) << c.request;
    }
}

TEST(ChooserSegmentTest, AnswerIsIndentedSortedJsonInAZeroedSegment) {
    // Every byte starts as x, so any byte that the answer neither overwrites nor zeroes shows up
    // in the checks below.
    Segment segment(std::string(kChooserSegmentSize, 'x'));
    ASSERT_TRUE(writeResponse(segment.memory, {{"GetExistingDirectory", "/home/user"}}, 0));
    const std::string expected =
        "{\n    \"error\": 0,\n    \"result\": {\n        \"GetExistingDirectory\": "
        "\"/home/user\"\n    }\n}\n";
    const std::string content = segment.Content();
    EXPECT_EQ(content.substr(0, expected.size()), expected);
    // Nothing but zeros may follow the answer, up to the very end of the segment.
    EXPECT_EQ(content.find_first_not_of('\0', expected.size()), std::string::npos);

    // With a non-zero error the result map is left out of the answer. Writing into the same
    // segment also shows that the longer first answer leaves nothing behind the shorter one.
    ASSERT_TRUE(writeResponse(segment.memory, {{"ignored", 1}}, 13));
    EXPECT_EQ(std::string(segment.memory.GetAddress()), "{\n    \"error\": 13\n}\n");
}

TEST(ChooserSegmentTest, AnswerThatDoesNotFitBecomesErrorTwelveAndOneThatJustFitsFillsTheSegment) {
    // The answer with an empty path, so its size is the fixed cost around any path.
    const std::string frame =
        "{\n    \"error\": 0,\n    \"result\": {\n        \"GetExistingDirectory\": \"\"\n    "
        "}\n}\n";
    // One slash plus (segment - frame - 1) letters, so frame and path together are exactly the
    // segment's size and no room is left for a closing zero.
    const QString fits = "/" + QString(int(kChooserSegmentSize - frame.size() - 1), 'a');
    Segment segment("");
    writeResponse(segment.memory, {{"GetExistingDirectory", fits}}, 0);
    const std::string content = segment.Content();
    EXPECT_EQ(content.find('\0'), std::string::npos);
    EXPECT_EQ(content.back(), '\n');
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(content))
                  .object()["result"]
                  .toObject()["GetExistingDirectory"]
                  .toString(),
              fits);

    // One letter more makes the answer a single byte too long. It is replaced as a whole by error
    // 12 and not cut, since a cut answer would no longer parse.
    writeResponse(segment.memory, {{"GetExistingDirectory", fits + "b"}}, 0);
    EXPECT_EQ(std::string(segment.memory.GetAddress()), "{\n    \"error\": 12\n}\n");
}

TEST(ChooserSegmentTest, OnlyTheChooserSizeIsAChooserSegment) {
    Segment right("");
    Segment wrong("", 8192);
    EXPECT_TRUE(IsChooserSegment(right.memory));
    EXPECT_FALSE(IsChooserSegment(wrong.memory));
    EXPECT_FALSE(IsChooserSegment(CShareMemMgr()));
}

TEST(NativeProcessTest, MissingOrUnknownMethodGivesThirteenWithoutADialog) {
    // The third request differs from the real method name only in case, so names are matched
    // case-sensitively.
    const QVariantMap kRequests[] = {
        {},
        {{"params", QVariantMap{{"dir", "/"}}}},
        {{"method", "getexistingdirectory"}},
        {{"method", "Other"}, {"params", QVariantMap{{"dir", "/"}}}},
    };
    for (const QVariantMap& request : kRequests) {
        CNativeProcess process;
        QVariantMap result;
        EXPECT_EQ(process.execute(request, result), kChooserNoMethod);
        EXPECT_TRUE(result.isEmpty());
    }
}

}  // namespace
