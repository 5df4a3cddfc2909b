// fuzz_dalcommit - a segmented output's commit record as the next open
// reads it (dalcommit.h): the input is the record beside /tmp/vymfuzz-commit/
// a/arc.xf. Whatever it says, the roll forward renames and removes only the
// output's own files: a file of another name in its folder, a segment of
// the same name in another folder, the standing file's own segment and
// segment-like names the writer never makes (leading zeros, past 1000)
// are always left, and a record it does not follow stays for a person to
// look at.
#include "dalcommit.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string kDir = "/tmp/vymfuzz-commit";

void Check(bool ok)
{
    if (!ok)
        abort();
}

void Put(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool Holds(const std::string& path, const std::string& text)
{
    std::ifstream f(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return f.good() || f.eof() ? got == text : false;
}

// A segment of the file whose identity is `id`.
std::string Seg(const std::string& id, const std::string& what)
{
    std::string block(1024, '\0');
    block.replace(0, 32, "Galvendor Quorvix Segmented File");
    block.replace(40, id.size(), id);
    return block + what + block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    mkdir(kDir.c_str(), 0755);
    mkdir((kDir + "/a").c_str(), 0755);
    mkdir((kDir + "/b").c_str(), 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string a = kDir + "/a", b = kDir + "/b";
    // The output's files, a file of the user's beside them, another folder's segment.
    for (const char* n : {"arc.xf", "arc_1.xf", "arc_2.xf", "arc_1.xf.0123abcd.tmp", "notes.txt"})
        Put(a + "/" + n, n);
    Put(b + "/arc_1.xf", "b");
    Put(a + "/arc.xf", Seg("{CUR}", "standing"));
    for (const char* n : {"arc_3.xf", "arc_03.xf", "arc_1001.xf"})
        Put(a + "/" + n, Seg("{CUR}", n));
    Put(b + "/arc.xf.commit", "");
    const std::string record = a + "/arc.xf.commit";
    const std::string text(reinterpret_cast<const char*>(data), size);
    Put(record, text);
    DalCommitReport rep = DalCommitRollForward(a + "/arc.xf");
    Check(Holds(a + "/notes.txt", "notes.txt"));
    Check(Holds(b + "/arc_1.xf", "b"));
    for (const char* n : {"arc_3.xf", "arc_03.xf", "arc_1001.xf"})
        Check(Holds(a + "/" + n, Seg("{CUR}", n)));
    if (rep.Damaged)
        Check(Holds(record, text) && rep.Renamed == 0 && rep.Removed == 0);
    return 0;
}
