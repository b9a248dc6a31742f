// The month file container: sets kept in order, and damage to the file costing no other set.

#include "MonthFile.h"
#include "MaintenanceTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace MaintenanceTest;

namespace {

// Every test writes into a single month file in its own temporary folder.
class MonthFileTest : public ::testing::Test
{
protected:
    // Named the way month files are named, year followed by a two-digit month.
    QString path() const { return m_dir.filePath(u"202403.bak"_s); }

    // Appends a snapshot with the given content; returns what the file says about the new set.
    BackupSetInfo appendSet(const QByteArray& content, DbBackendKind backend = DbBackendKind::SQLite)
    {
        const QString snapshot = m_dir.filePath(u"snapshot.tmp"_s);
        writeFile(snapshot, content);
        BackupSetInfo info;
        info.backend = backend;
        info.database = u"Archive.vxdb"_s;
        info.startTime = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
        info.finishTime = info.startTime.addSecs(5);
        return MonthFile::append(path(), snapshot, info);
    }

    // Extracts into one scratch file that each call overwrites. Anything extract throws reaches
    // the caller, which the damage test relies on to expect BackupError.
    QByteArray extracted(const BackupSetInfo& set)
    {
        const QString out = m_dir.filePath(u"out.tmp"_s);
        MonthFile::extract(path(), set, out);
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // The set positions the file lists right now, read afresh.
    std::vector<int> positions()
    {
        std::vector<int> p;
        for (const BackupSetInfo& s : MonthFile::read(path()).sets)
            p.push_back(s.position);
        return p;
    }

    QTemporaryDir m_dir;
};

// Three sets, from over 3 MiB down to empty, must come back with positions 1, 2, 3, their own
// content and sizes, and each set's backend, including PostgreSQL for set 2.
TEST_F(MonthFileTest, KeepsItsSetsInTheOrderTheyWereTaken)
{
    const QByteArray a = randomBytes(3 * 1024 * 1024 + 17), b = randomBytes(10), c;
    appendSet(a);
    appendSet(b, DbBackendKind::PostgreSQL);
    appendSet(c);

    const MonthFileListing listing = MonthFile::read(path());
    ASSERT_EQ(listing.sets.size(), 3u);
    EXPECT_FALSE(listing.damaged);
    const QByteArray expected[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const BackupSetInfo& s = listing.sets[size_t(i)];
        EXPECT_EQ(s.position, i + 1);
        EXPECT_EQ(s.type, BackupSetType::Full);
        EXPECT_EQ(s.database, u"Archive.vxdb"_s);
        EXPECT_EQ(s.finishTime, QDateTime::fromMSecsSinceEpoch(1'700'000'005'000LL, Qt::UTC));
        EXPECT_EQ(s.size, quint64(expected[i].size()));
        EXPECT_EQ(extracted(s), expected[i]) << "set " << i + 1;
    }
    EXPECT_EQ(listing.sets[1].backend, DbBackendKind::PostgreSQL);
}

struct DamageCase
{
    // listedAfterwards are the positions read() lists after the damage; extractable are those
    // expected to extract intact, while the rest must throw BackupError; seenByListing is the
    // expected damaged flag.
    const char* name;
    std::function<void(QFile&, const MonthFileListing&)> damage; // applied to a file of sets 1, 2, 3
    std::vector<int> listedAfterwards;
    std::vector<int> extractable; // of those listed
    bool seenByListing;           // a changed snapshot shows only when it is read
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class MonthFileDamage : public MonthFileTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Damages a file of three sets of 5000, 6000 and 7000 bytes, then checks the listing, the damaged
// flag and every extraction. A fresh append must still work afterwards.
TEST_P(MonthFileDamage, CostsNoOtherSet)
{
    const DamageCase& c = GetParam();
    const QByteArray contents[] = {randomBytes(5000), randomBytes(6000), randomBytes(7000)};
    for (const QByteArray& content : contents)
        appendSet(content);
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The listing is read before the damage, giving the lambdas the offsets and sizes of the
        // intact sets.
        c.damage(f, MonthFile::read(path()));
    }
    const MonthFileListing listing = MonthFile::read(path());
    EXPECT_EQ(listing.damaged, c.seenByListing);
    EXPECT_EQ(positions(), c.listedAfterwards);
    for (const BackupSetInfo& s : listing.sets) {
        const bool expectGood =
            std::find(c.extractable.begin(), c.extractable.end(), s.position) != c.extractable.end();
        if (expectGood)
            EXPECT_EQ(extracted(s), contents[s.position - 1]) << "set " << s.position;
        else
            EXPECT_THROW(extracted(s), BackupError) << "set " << s.position;
    }

    // The next set goes after everything and is found, numbered after the last set that counts.
    const QByteArray next = randomBytes(4000);
    const BackupSetInfo added = appendSet(next);
    // TornAppend still lists 1, 2, 3, so the new set is 4; MiddleTrailerDamaged lists 1 and 3, so
    // the new set is also 4.
    EXPECT_EQ(added.position, c.listedAfterwards.back() + 1);
    std::vector<int> expected = c.listedAfterwards;
    expected.push_back(added.position);
    EXPECT_EQ(positions(), expected);
    EXPECT_EQ(extracted(MonthFile::read(path()).sets.back()), next);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonthFileDamage,
                         ::testing::Values(
                             // An append cut short by a crash: a set header and part of the snapshot.
                             DamageCase{"TornAppend",
                                        [](QFile& f, const MonthFileListing&) {
                                            // Appends after set 3 a set marker, eight bytes and
                                            // 1000 random bytes.
                                            f.seek(f.size());
                                            f.write("VXSETBEG");
                                            f.write(QByteArray("\x00\x00\x10\x00\x00\x00\x00\x00", 8));
                                            f.write(randomBytes(1000));
                                        },
                                        {1, 2, 3},
                                        {1, 2, 3},
                                        true},
                             DamageCase{"MiddleTrailerDamaged",
                                        [](QFile& f, const MonthFileListing& l) {
                                            const BackupSetInfo& s = l.sets[1];
                                            // Overwrites one byte 20 bytes past set 2's offset
                                            // plus its size; set 2 then drops out of the listing
                                            // while sets 1 and 3 remain.
                                            f.seek(qint64(s.offset + s.size + 20));
                                            f.write("x");
                                        },
                                        {1, 3},
                                        {1, 3},
                                        true},
                             DamageCase{"SnapshotBytesChanged",
                                        [](QFile& f, const MonthFileListing& l) {
                                            f.seek(qint64(l.sets[0].offset + 100));
                                            char byte = 0;
                                            // peek reads without moving the file position, so the
                                            // write lands on the same byte. XOR with the nonzero
                                            // 0x5a always changes that byte.
                                            f.peek(&byte, 1);
                                            f.write(QByteArray(1, char(byte ^ 0x5a)));
                                        },
                                        {1, 2, 3},
                                        {2, 3},
                                        false}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// A file that is not a month file makes append throw, and its bytes must stay exactly as they
// were.
TEST_F(MonthFileTest, LeavesAFileThatIsNotOursAlone)
{
    const QByteArray foreign = "not a backup file at all, but somebody's data";
    writeFile(path(), foreign);
    EXPECT_THROW(appendSet("snapshot"), BackupError);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), foreign);
}

} // namespace
