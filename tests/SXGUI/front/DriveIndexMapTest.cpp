// The drive-index map: replacing, taking and copying entries, and readers walking
// copies while another thread adds and drops indexes.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "front/DriveIndexMap.h"
#include "search/Search.h"

namespace {

// Builds a search object whose drive name equals the key it is stored under, which lets the tests
// recognise an entry by asking it for its drive. The single-threaded tests check ownership and
// order through shared pointers and map copies; the last one runs a writer thread against a reader
// that checks each pair of key and drive in its copies.
QSharedPointer<CSearch> MakeSearch(const QString& device) {
    return QSharedPointer<CSearch>::create(device, QString(), nullptr);
}

TEST(DriveIndexMap, InsertReplacesAndTakeRemoves) {
    CDriveIndexMap map;
    const auto first = MakeSearch("/dev/sda1");
    const auto second = MakeSearch("/dev/sda1");
    map.Insert("/dev/sda1", first);
    map.Insert("/dev/sdb1", MakeSearch("/dev/sdb1"));
    map.Insert("/dev/sda1", second);
    EXPECT_EQ(map.Size(), 2);
    // Shared pointers compare by address, so this tells the second object from the first although
    // both name the same device.
    EXPECT_EQ(map.Find("/dev/sda1"), second);
    EXPECT_TRUE(map.Find("/dev/sdc1").isNull());

    EXPECT_EQ(map.Take("/dev/sda1"), second);
    EXPECT_FALSE(map.Contains("/dev/sda1"));
    EXPECT_EQ(map.TakeAll().keys(), QStringList{"/dev/sdb1"});
    EXPECT_TRUE(map.IsEmpty());
}

TEST(DriveIndexMap, IndexesComeInDeviceOrderAndSnapshotsStayPut) {
    CDriveIndexMap map;
    // Inserted out of order on purpose, so that sorted output cannot come from insertion order.
    for (const char* device : {"/dev/sdc1", "/dev/sda1", "/dev/sdb1"}) {
        map.Insert(device, MakeSearch(device));
    }
    // The copy holds its own shared pointers, which keep the searches alive after TakeAll has
    // emptied the map.
    const CDriveIndexMap::Map snapshot = map.Snapshot();
    map.TakeAll();
    QStringList drives;
    for (const auto& search : snapshot) {
        drives << search->GetDrive();
    }
    EXPECT_EQ(drives, QStringList({"/dev/sda1", "/dev/sdb1", "/dev/sdc1"}));
}

TEST(DriveIndexMap, ReadersWalkCopiesWhileAWriterChangesTheMap) {
    CDriveIndexMap map;
    std::atomic<bool> stop{false};
    QThread* writer = QThread::create([&] {
        for (int round = 0; round < 2000; ++round) {
            // Seven names recur, so the writer keeps replacing and removing keys a reader may be
            // walking: rounds 0, 7 and 14 all use /dev/loop0.
            const QString device = QStringLiteral("/dev/loop%1").arg(round % 7);
            map.Insert(device, MakeSearch(device));
            if (round % 3 == 0) {
                map.Take(device);
            }
        }
        stop = true;
    });
    writer->start();
    int mismatched = 0;
    // How many copies are checked depends on timing; the loop ends once the writer sets the flag
    // after its last round.
    while (!stop) {
        const CDriveIndexMap::Map snapshot = map.Snapshot();
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            mismatched += it.value()->GetDrive() == it.key() ? 0 : 1;
        }
    }
    // The thread must have finished before it is deleted, and before the map and flag it refers to
    // go out of scope.
    ASSERT_TRUE(writer->wait(60000));
    delete writer;
    EXPECT_EQ(mismatched, 0);
    EXPECT_LE(map.Size(), 7);
}

}  // namespace
