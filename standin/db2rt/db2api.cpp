// db2api - the entry points of the DB2 client runtime stand-in (sqlrt.h):
// each thread's statement between sqlastrt and sqlastop, its host-variable
// lists, and the message texts of an SQLCA and of a SQLSTATE.
#include "db2int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vymdb2rt {
namespace {

// The calling thread's statement; host variables live for one statement.
thread_local Statement t_stmt;
// While this is false, sqlaaloc, sqlasetd and sqlacall answer -1 before they touch t_stmt.ca,
// which points at no SQLCA until sqlastrt has set it.
thread_local bool t_started = false;
// The room sqlaaloc announced, index 0 for input and 1 for output; sqlasetd measures its entries
// against it.
thread_local uint16_t t_alloc[2] = {0, 0};
thread_local std::string t_refusal;   // why the statement's lists cannot run

// The text fields have fixed widths and no terminator, so exact lengths are copied; a string copy
// would put a zero byte into the neighbouring field.
void ClearCa(sqlca* ca)
{
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlcabc = static_cast<int32_t>(sizeof *ca);
    std::memcpy(ca->sqlerrp, "VYMDB2RT", 8);
    std::memcpy(ca->sqlstate, "00000", 5);
}

int ListIndex(uint16_t id)
{
    return id == SQLRT_INPUT_LIST ? 0 : id == SQLRT_OUTPUT_LIST ? 1 : -1;
}

// Our own words for the codes the runtime answers; &1 is the first token.
const char* CodeText(int32_t code)
{
    switch (code) {
    case 100: return "No row was found, or the cursor is past its last row.";
    case -304: return "A value does not fit the range of the host variable &1.";
    case -305: return "A null value has no indicator variable to go to (&1).";
    case -311: return "The length of the input host variable &1 is negative or beyond its maximum.";
    case -420: return "A value given to &1 is not a valid number.";
    case -501: return "The cursor of &1 is not open.";
    case -502: return "The cursor of &1 is already open.";
    case -804: return "The program's call is unlike its section: &1.";
    case -805: return "Package \"&1\" is not bound in the database.";
    case -811: return "A singleton select found more than one row.";
    case -818: return "The program and the bound package \"&1\" have different consistency tokens.";
    case -901: return "The statement failed in the database: &1.";
    case -1013: return "The database of alias \"&1\" cannot be reached.";
    case -1024: return "There is no database connection.";
    default: return code < 0 ? "The statement failed (&1)." : "The statement ended with a warning (&1).";
    }
}

const char* StateClassText(const char* state)
{
    static const std::pair<const char*, const char*> kClasses[] = {
        {"00", "Successful completion."},
        {"01", "Warning."},
        {"02", "No data."},
        {"07", "The statement's host variables are wrong."},
        {"08", "Connection exception."},
        {"21", "Cardinality violation."},
        {"22", "Data exception."},
        {"24", "Invalid cursor state."},
        {"40", "Transaction rolled back."},
        {"42", "Syntax error or access rule violation."},
        {"51", "Invalid application state."},
        {"58", "System error."},
    };
    // Only the two class characters are compared, so "42704" finds "42"; a state shorter than two
    // characters matches no class and gets the general text.
    for (const auto& [cls, text] : kClasses)
        if (std::strncmp(state, cls, 2) == 0)
            return text;
    return "An error occurred.";
}

// `text` into buf of bufSize bytes; the length written, or -1.
int Give(char* buf, int16_t bufSize, const std::string& text)
{
    if (!buf || bufSize <= 0)
        return -1;
    // One byte is kept for the terminator: 25 characters into a bufSize of 10 copy 9, end at
    // buf[9] and answer 9.
    size_t n = std::min(text.size(), static_cast<size_t>(bufSize - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace
}  // namespace vymdb2rt

using namespace vymdb2rt;

extern "C" {

__attribute__((visibility("default"))) int sqlastrt(void* pid, void* rtinfo, struct sqlca* ca)
{
    t_started = false;   // a refused start leaves no statement behind
    if (!pid || !ca)
        return -1;
    ClearCa(ca);
    t_stmt = Statement{};
    std::memcpy(&t_stmt.pid, pid, sizeof t_stmt.pid);
    // The pointer is kept, not the contents: the caller's SQLCA has to outlive the statement,
    // because the later calls write their results through it.
    t_stmt.ca = ca;
    t_alloc[0] = t_alloc[1] = 0;
    t_started = true;
    auto* rt = static_cast<const sqla_runtime_info*>(rtinfo);
    // Bad runtime information does not fail the start; the refusal waits until sqlacall can report
    // it as -804 in the SQLCA.
    t_refusal = !rt || std::memcmp(rt->id, "SQLARTIN", 8) != 0 ? "runtime information" : "";
    return 0;
}

__attribute__((visibility("default"))) int sqlaaloc(uint16_t id, uint16_t n, uint16_t stmt, void*)
{
    int i = ListIndex(id);
    if (!t_started || i < 0)
        return -1;
    t_alloc[i] = n;
    // The statement number is kept per list, since CheckCall compares each one with the number its
    // section was bound for.
    t_stmt.stmtNo[i] = stmt;
    t_stmt.ca->sqlcode = ForcedAllocCode();
    return 0;
}

__attribute__((visibility("default"))) int sqlasetd(uint16_t id, uint16_t start, uint16_t n,
                                                    struct sqla_setd_list* entries, void*)
{
    int i = ListIndex(id);
    if (!t_started || i < 0)
        return -1;
    // sqlaaloc counts a LOB entry twice, so a list may be shorter than its room.
    if (!entries || static_cast<uint32_t>(start) + n > t_alloc[i]) {
        // The answer is still 0, and sqlacall turns the refusal into -804. With room for 4, start
        // 2 and n 3 are refused because 5 > 4.
        t_refusal = std::string(i ? "output" : "input") + " list beyond its sqlaaloc";
        return 0;
    }
    // A list may arrive in pieces: start 0 with n 2, then start 2 with n 1, makes three entries.
    // The entries are copied but their data and indicator pointers are the caller's, so the host
    // variables must live until sqlacall.
    std::vector<sqla_setd_list>& list = t_stmt.lists[i];
    if (list.size() < static_cast<size_t>(start) + n)
        list.resize(static_cast<size_t>(start) + n);
    for (uint16_t k = 0; k < n; ++k)
        list[start + k] = entries[k];
    t_stmt.ca->sqlcode = 0;
    return 0;
}

__attribute__((visibility("default"))) int sqlacall(uint16_t callType, uint16_t section, uint16_t inId,
                                                    uint16_t outId, void*)
{
    if (!t_started)
        return -1;
    // Call stores only a non-zero code and Put only raises warnings, so both are cleared here or a
    // good call would show the previous one's result.
    std::memset(t_stmt.ca->sqlwarn, 0, sizeof t_stmt.ca->sqlwarn);
    t_stmt.ca->sqlcode = 0;
    if (!t_refusal.empty()) {
        SetCode(t_stmt.ca, -804, "07002", t_refusal);
        return 0;
    }
    Call(t_stmt, callType, section, inId, outId);
    return 0;
}

__attribute__((visibility("default"))) int sqlastop(void*)
{
    // This also drops the pointers to the caller's SQLCA and host variables, so none of them is
    // held between statements.
    t_stmt = Statement{};
    t_started = false;
    t_refusal.clear();
    return 0;
}

__attribute__((visibility("default"))) int sqlaintp_api(char* buf, int16_t bufSize, int16_t, const char*,
                                                        struct sqlca* ca)
{
    if (!ca)
        return -1;
    // sqlerrmc need not be terminated; its length comes from the caller's SQLCA and is clamped to
    // the field, so a negative one gives an empty token.
    std::string tok(ca->sqlerrmc, static_cast<size_t>(std::clamp<int16_t>(ca->sqlerrml, 0, static_cast<int16_t>(sizeof ca->sqlerrmc))));
    std::string text = CodeText(ca->sqlcode);
    if (size_t at = text.find("&1"); at != std::string::npos)
        text.replace(at, 2, tok);
    char head[24];
    // The sign becomes the letter: -805 gives "SQL0805N" and 100 gives "SQL0100W".
    std::snprintf(head, sizeof head, "SQL%04d%c  ", ca->sqlcode < 0 ? -ca->sqlcode : ca->sqlcode,
                  ca->sqlcode < 0 ? 'N' : 'W');
    return Give(buf, bufSize, head + text + "  SQLSTATE=" + std::string(ca->sqlstate, 5));
}

__attribute__((visibility("default"))) int sqlogstt(char* buf, int16_t bufSize, int16_t, const char* sqlstate)
{
    if (!sqlstate)
        return -1;
    // Reading stops at five characters, so the unterminated sqlstate field of an SQLCA can be
    // passed directly.
    std::string state(sqlstate, strnlen(sqlstate, 5));
    return Give(buf, bufSize, "SQLSTATE " + state + ": " + StateClassText(state.c_str()));
}

}  // extern "C"
