/*
 * Builds a small archive with minizip, opens it from memory through ZipFile, and checks the walk
 * over names, lookup by name, the prefix filter and the refusal of bad input. The fixture makes
 * the archive bytes afresh for each test, and the tests read entries through one helper that also
 * checks the reported size on failure and frees the returned buffer. The damage test locates
 * fields by walking the zip format by hand: the central record gives the local header, which gives
 * the entry's data. It then patches a copy of the bytes, so the damage stays within one case.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/ZipUtils.h"

namespace bolt {
namespace zip_file_test {

using Bytes = std::vector<unsigned char>;

struct Entry {
    std::string name;
    std::string content;
    bool stored;  // else deflated
};

// Writes the entries with minizip into a scratch file and returns the archive's bytes.
Bytes makeZip(const std::vector<Entry>& entries) {
    // The process id keeps test processes that run at the same time from writing to one scratch
    // file.
    const std::string path = ::testing::TempDir() + "zipfile_test_" + std::to_string(::getpid()) + ".zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())),
                  ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing writes the central directory and the end record, so the file is read back only after
    // this.
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// Offset of the central directory record of `name`.
size_t centralRecord(const Bytes& zip, const std::string& name) {
    // 46 is the fixed part of a central record. The bound keeps the signature and length bytes
    // read below inside the archive.
    for (size_t i = 0; i + 46 <= zip.size(); ++i) {
        if (std::memcmp(&zip[i], "PK\x01\x02", 4) != 0) continue;
        // Little-endian 16-bit length: the 308-byte long name is stored as 0x34 0x01, which gives
        // 52 + 256.
        const size_t nameLength = zip[i + 28] | (zip[i + 29] << 8);
        // The signature bytes could also turn up inside entry data, so a hit counts only if the
        // name follows it. Of two records with one name, the first is returned.
        if (i + 46 + nameLength <= zip.size() &&
            std::string(zip.begin() + i + 46, zip.begin() + i + 46 + nameLength) == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no central record for " << name;
    return 0;
}

// Offset of an entry's data, after its local header.
size_t entryData(const Bytes& zip, const std::string& name) {
    const size_t central = centralRecord(zip, name);
    // The low three bytes of the local header offset are enough for archives below 16 MiB.
    const size_t local = zip[central + 42] | (zip[central + 43] << 8) | (zip[central + 44] << 16);
    // 30 fixed bytes, then the name and the extra field, with their lengths taken from the local
    // header. For an entry at offset 0 with a 9-byte name and no extra field, the data starts at
    // 39.
    return local + 30 + (zip[local + 26] | (zip[local + 27] << 8)) +
           (zip[local + 28] | (zip[local + 29] << 8));
}

// Reads one entry and reports through ok whether a buffer came back, since an empty entry and a
// failure both give empty text. The size starts at -1 so that a failure has to set it to 0 itself.
std::string read(ZipFile& zip, const std::string& name, bool* ok) {
    ssize_t size = -1;
    unsigned char* data = zip.getFileData(name, &size);
    *ok = data != nullptr;
    // Built from the size, not up to a terminator, so the zero byte in "res/sub/b.bin" survives.
    std::string text = data ? std::string(reinterpret_cast<char*>(data), size) : std::string();
    if (!data) {
        EXPECT_EQ(size, 0) << name;
    }
    std::free(data);
    return text;
}

class ZipFileTest : public ::testing::Test {
protected:
    // 308 bytes, too long for a 256-byte name buffer.
    const std::string longName = "res/" + std::string(300, 'n') + ".txt";
    // The two "dup.txt" entries must stay last: the read loop below stops two short of the end to
    // leave them out.
    const std::vector<Entry> entries = {
        {"res/a.txt", std::string(5000, 'a') + "end", false},
        {"res/sub/b.bin", std::string("\x00\x01\x02\xFF", 4), true},
        {"top.txt", "top level", false},
        {"empty.txt", "", false},
        {longName, "long", false},
        {"dup.txt", "first", true},
        {"dup.txt", "second", true},
    };
    Bytes bytes = makeZip(entries);
};

TEST_F(ZipFileTest, ReadsEveryEntryWholeAndWalksInArchiveOrder) {
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(zip, nullptr);

    std::vector<std::string> names;
    // An empty name marks the end of the walk.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        EXPECT_EQ(zip->getCurrentFilename(), name);
        names.push_back(name);
    }
    ASSERT_EQ(names.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(names[i], entries[i].name);

    // Every entry but the first "dup.txt", which the later one of the same name replaces.
    for (size_t i = 0; i + 2 < entries.size(); ++i) {
        bool ok = false;
        EXPECT_EQ(read(*zip, entries[i].name, &ok), entries[i].content) << entries[i].name;
        EXPECT_TRUE(ok) << entries[i].name;
    }
    bool ok = false;
    EXPECT_EQ(read(*zip, "dup.txt", &ok), "second");
}

TEST_F(ZipFileTest, FilterKeepsOnlyEntriesUnderThePrefix) {
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(zip, nullptr);
    // The filter narrows what can be found without dropping the rest for good: setting an empty
    // one below makes "top.txt" readable again.
    ASSERT_TRUE(zip->setFilter("res/"));
    bool ok = false;
    EXPECT_EQ(read(*zip, "res/sub/b.bin", &ok), std::string("\x00\x01\x02\xFF", 4));
    EXPECT_TRUE(ok);
    read(*zip, "top.txt", &ok);
    EXPECT_FALSE(ok) << "outside the filter, though in the archive";

    ASSERT_TRUE(zip->setFilter(""));
    EXPECT_EQ(read(*zip, "top.txt", &ok), "top level");
}

TEST_F(ZipFileTest, UnknownAndEmptyNamesGiveNull) {
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(zip, nullptr);
    // "res/" is only a prefix of other names, and "RES/A.TXT" differs from an existing entry only
    // in case, so lookup must match the whole name exactly.
    for (const char* name : {"", "missing.txt", "res/", "RES/A.TXT"}) {
        bool ok = true;
        read(*zip, name, &ok);
        EXPECT_FALSE(ok) << name;
    }
}

TEST_F(ZipFileTest, NotAnArchiveGivesNull) {
    Bytes garbage(200, 'x');
    // Without an archive comment the end record is 22 bytes, so 12 of them remain, its signature
    // included.
    Bytes truncated(bytes.begin(), bytes.end() - 10);  // the end record is cut
    LogCapture log;
    EXPECT_EQ(ZipFile::createWithBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(ZipFile::createWithBuffer(bytes.data(), 0), nullptr);
    EXPECT_EQ(ZipFile::createWithBuffer(garbage.data(), garbage.size()), nullptr);
    EXPECT_EQ(ZipFile::createWithBuffer(truncated.data(), truncated.size()), nullptr);
    EXPECT_TRUE(log.contains("ZipFile:"));

    // An object with no archive behind it must answer with empty results.
    ZipFile closed;
    EXPECT_FALSE(closed.setFilter(""));
    EXPECT_EQ(closed.getFirstFilename(), "");
    EXPECT_EQ(closed.getNextFilename(), "");
    ssize_t size = -1;
    EXPECT_EQ(closed.getFileData("top.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(ZipFileTest, DamagedEntriesGiveNullNotGarbage) {
    struct {
        const char* name;
        const char* entry;
        void (*damage)(Bytes&, const std::string&);
    } cases[] = {
        {"flipped compressed byte", "res/a.txt",
         [](Bytes& zip, const std::string& entry) { zip[entryData(zip, entry) + 3] ^= 0xFF; }},
        // A stored entry has no inflate checks: only the CRC can tell.
        {"flipped stored byte", "res/sub/b.bin",
         [](Bytes& zip, const std::string& entry) { zip[entryData(zip, entry)] ^= 0x01; }},
        {"size claims 4 GiB", "res/a.txt",
         [](Bytes& zip, const std::string& entry) {
             const size_t central = centralRecord(zip, entry);
             for (int i = 0; i < 4; ++i) zip[central + 24 + i] = 0xFF;
             // The size field now reads 0xFFFFFFF0, just under 4 GiB. 0xFFFFFFFF would instead be
             // the zip64 marker for a size kept elsewhere.
             zip[central + 24] = 0xF0;
         }},
        {"size claims more than the data", "res/a.txt",
         [](Bytes& zip, const std::string& entry) {
             const size_t central = centralRecord(zip, entry);
             // Offset 25 is the second byte of the little-endian size: 5003 (0x138B) becomes 5259
             // (0x148B).
             zip[central + 25] += 1;  // 256 bytes more
         }},
    };
    for (const auto& c : cases) {
        Bytes damaged = bytes;
        c.damage(damaged, c.entry);
        std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(damaged.data(), damaged.size()));
        // The directory structure is intact, so opening succeeds and the damage has to be noticed
        // when the entry is read.
        ASSERT_NE(zip, nullptr) << c.name;
        // Capturing starts after the open, so the logged line must come from the read.
        LogCapture log;
        bool ok = true;
        read(*zip, c.entry, &ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(log.contains("ZipFile:")) << c.name;
        // The rest of the archive still reads.
        EXPECT_EQ(read(*zip, "empty.txt", &ok), "");
        EXPECT_TRUE(ok) << c.name;
    }
}

}  // namespace zip_file_test
}  // namespace bolt
