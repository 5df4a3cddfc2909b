// fuzz_db2fix - arbitrary bytes as a DB2 catalog fixture (a SQLite database
// image) for the checking reader of the DB2 client runtime stand-in: a
// fixture it accepts has a sound record and every section's SQL matches its
// lists; a refusal says why. The image is opened in memory, read-only.
#include "vymdb2rt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(size ? size : 1));
    if (!image) {
        sqlite3_close(db);
        return 0;
    }
    if (size)
        std::memcpy(image, data, size);
    int rc = sqlite3_deserialize(db, "main", image, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    if (rc == SQLITE_OK) {
        std::string why;
        if (!vymdb2rt::CheckFixture(db, "fuzz", &why) && why.empty())
            abort();   // a refusal says what failed
    }
    sqlite3_close(db);
    return 0;
}
