// The remote-search messages' wire bytes: fields in number order, zero scalars
// left out, oneof members and present message fields written even when empty,
// negative int32 as ten bytes, unknown fields kept, invalid UTF-8 refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RemoteSearch.pb.h"

namespace {

// Pins down how the generated messages look on the wire and what a reader makes of given bytes.
// GoldenCases serializes prepared messages and pairs each with bytes spelt out through Bytes; the
// first test compares both as Hex text, so a mismatch prints readable pairs. The remaining tests
// mostly go the other way, parsing hand-written bytes to check presence, merging, kept fields and
// refusals.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) {
        // Callers pass ints because 0xFF in a braced list of signed chars would be a narrowing
        // error; the cast keeps the low eight bits.
        out.push_back(char(b));
    }
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned here: a signed char from 0x80 up would shift to a negative index
    // into kDigits.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
        out += ' ';
    }
    return out;
}

struct Golden {
    const char* name;
    std::string encoded;
    std::string expected;
};

// Each field starts with a key of field number times 8 plus wire type. So 0x10 is field 2 as a
// varint, 0x12 is field 2 with a length, and 0x15 is field 2 as four fixed bytes.
std::vector<Golden> GoldenCases() {
    RemoteSearch::SearchReply rowZero;
    rowZero.set_row_count(0);
    RemoteSearch::SearchReply refused;
    refused.set_code(10);
    RemoteSearch::FileInfo notMember;
    // A negative int32 is widened to 64 bits first, and seven bits go into each byte: nine times
    // 0xFF covers 63 bits and 0x01 holds the last.
    notMember.set_archive_index(-1);
    RemoteSearch::SearchHit bigLibrary;
    // The field is unsigned, so a value above 2^31 is not sign-extended and takes five bytes
    // instead of ten.
    bigLibrary.set_library_id(4000000000u);
    RemoteSearch::SearchHit zeroScore;
    zeroScore.set_score(0.0f);
    zeroScore.set_file_id(1);
    // The runtime compares a float's bits with zero, so -0.0 is written.
    RemoteSearch::SearchHit negativeZero;
    negativeZero.set_score(-0.0f);
    RemoteSearch::RegisteRequest registe;
    registe.set_library_id(7);
    registe.set_library_passwd("AB");
    RemoteSearch::GetInfoReply emptyInfo;
    // Calling the mutable accessor is enough to make the submessage present, which costs a key and
    // a length of 0.
    emptyInfo.mutable_file_info();
    RemoteSearch::SearchRequest request;
    request.set_search_id(2);
    request.set_library_id(3);
    request.set_library_passwd_hash(0xFFFFFFFFFFFFFFFFull);
    request.set_search_pattern("x");
    // Lengths nest: the hit takes 7 bytes (2 for the id, 5 for the score), and its own key and
    // length make the batch 9. The float 1.0 is 0x3F800000, lowest byte first.
    RemoteSearch::SearchReply hits;
    RemoteSearch::SearchHit* hit = hits.mutable_search_hits()->add_hits();
    hit->set_file_id(5);
    hit->set_score(1.0f);
    return {
        {"SearchCancelReply", RemoteSearch::SearchCancelReply().SerializeAsString(), ""},
        {"last SearchReply", RemoteSearch::SearchReply().SerializeAsString(), ""},
        {"empty GetTextReply", RemoteSearch::GetTextReply().SerializeAsString(), ""},
        {"row_count 0", rowZero.SerializeAsString(), Bytes({0x10, 0x00})},
        {"code 10", refused.SerializeAsString(), Bytes({0x08, 0x0A})},
        {"archive_index -1", notMember.SerializeAsString(),
         Bytes({0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"library_id above 2^31", bigLibrary.SerializeAsString(),
         Bytes({0x18, 0x80, 0xD0, 0xAC, 0xF3, 0x0E})},
        {"score +0.0 left out", zeroScore.SerializeAsString(), Bytes({0x08, 0x01})},
        {"score -0.0 written", negativeZero.SerializeAsString(), Bytes({0x15, 0, 0, 0, 0x80})},
        {"RegisteRequest", registe.SerializeAsString(), Bytes({0x08, 0x07, 0x12, 0x02, 'A', 'B'})},
        {"present empty file_info", emptyInfo.SerializeAsString(), Bytes({0x12, 0x00})},
        {"SearchRequest", request.SerializeAsString(),
         Bytes({0x10, 0x02, 0x18, 0x03, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                0x01, 0x3A, 0x01, 'x'})},
        {"hits batch", hits.SerializeAsString(),
         Bytes({0x22, 0x09, 0x0A, 0x07, 0x08, 0x05, 0x15, 0x00, 0x00, 0x80, 0x3F})},
    };
}

TEST(ProtocolEncodingTest, MessagesEncodeToTheirGoldenBytes) {
    for (const Golden& c : GoldenCases()) {
        EXPECT_EQ(Hex(c.encoded), Hex(c.expected)) << c.name;
    }
}

TEST(ProtocolEncodingTest, ReadersSeePresenceDefaultsAndLaterValues) {
    RemoteSearch::SearchReply rowZero;
    ASSERT_TRUE(rowZero.ParseFromString(Bytes({0x10, 0x00})));
    EXPECT_EQ(rowZero.content_case(), RemoteSearch::SearchReply::kRowCount);

    RemoteSearch::GetInfoReply noInfo;
    ASSERT_TRUE(noInfo.ParseFromString(""));
    EXPECT_FALSE(noInfo.has_file_info());
    // Reading an absent submessage gives defaults, so an archive_index of 0 proves nothing until
    // has_file_info has been asked.
    EXPECT_EQ(noInfo.file_info().archive_index(), 0);

    // A scalar that arrives twice takes the later value; repeated runs append.
    RemoteSearch::SearchHits twice;
    // The first hit is 4 bytes long and holds field 1 twice, as 1 and then 2; the second hit holds
    // 3.
    ASSERT_TRUE(
        twice.ParseFromString(Bytes({0x0A, 0x04, 0x08, 0x01, 0x08, 0x02, 0x0A, 0x02, 0x08, 0x03})));
    ASSERT_EQ(twice.hits_size(), 2);
    EXPECT_EQ(twice.hits(0).file_id(), 2);
    EXPECT_EQ(twice.hits(1).file_id(), 3);

    RemoteSearch::SearchHit nan;
    nan.set_score(std::nanf(""));
    // Key plus four bytes. Only the size is compared, since NaN has many bit patterns.
    EXPECT_EQ(nan.SerializeAsString().size(), 5u) << "a NaN score is written";
}

TEST(ProtocolEncodingTest, UnknownFieldsAreKeptAndInvalidUtf8IsRefused) {
    // Field 15 (varint) and field 1 as a fixed32: both unknown, both kept.
    const std::string withExtra = Bytes({0x08, 0x09, 0x78, 0x01, 0x0D, 1, 2, 3, 4});
    // 0x0D names field 1 with the wrong wire type, so file_id stays 9. Unknown fields are written
    // after the known ones, which is why this input comes back byte for byte.
    RemoteSearch::GetTextRequest request;
    ASSERT_TRUE(request.ParseFromString(withExtra));
    EXPECT_EQ(request.file_id(), 9);
    EXPECT_EQ(request.SerializeAsString(), withExtra);

    RemoteSearch::SearchRequest bad;
    // 0xC3 opens a two-byte character, but 0x28 cannot continue one.
    EXPECT_FALSE(bad.ParseFromString(Bytes({0x3A, 0x02, 0xC3, 0x28})));
    EXPECT_FALSE(bad.ParseFromString(Bytes({0x3A, 0x05, 'a'}))) << "length past the end";
}

TEST(ProtocolEncodingTest, TypeNamesCarryThePackage) {
    EXPECT_EQ(RemoteSearch::RegisteRequest().GetTypeName(), "RemoteSearch.RegisteRequest");
    EXPECT_EQ(RemoteSearch::SearchReply().GetTypeName(), "RemoteSearch.SearchReply");
}

}  // namespace
