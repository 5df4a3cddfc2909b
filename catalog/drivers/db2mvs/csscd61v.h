// csscd61v.h - what DB2 for MVS 6.1, 5.1 and 4.1 do differently inside the
// operations, one row per release, so every difference is read in one
// place. The operations run the 6.1 code and switch on the row of the
// bound release (MvsDiff()); what the statements fetch (the section map and
// the column cuts) and how each member is served (null, trace-only, 7005
// for triggers and routines) are the release traits' business (cssd2int.h).
#pragma once

#include "cssd2int.h"

#include <cstdint>

// How GCol decides MustInsert for a non-nullable column of an insertable table.
enum MvsMustInsert : char {
    MVS_MUST_NO_DATA = 'D',   // no DefaultData (6.1 also: neither Computed nor AutoUpdate)
    MVS_MUST_NO_CODE = 'N',   // the catalog's default code is 'N': the column has no default
};

struct MvsDiffRow {
    uint8_t DllVer;
    // Tables
    uint8_t TrigCntAvail;          // GTbl of a table: 0 the counts are read by ETbl, 1 known (never read)
    bool BlankCodesN;              // ETbl: a blank restrict, auditing or data capture code is 'N'
    // Columns
    bool Extended;                 // distinct types, identity and generated columns, LOB parts
    int32_t LobLen;                // Len of a LOB column
    int32_t VarcharMax;            // longest VARCHAR kept as DBMSIntType 12 (longer: -1)
    // Default codes: catalog code, DefaultType, '+' when DefaultData is set.
    // 'Y' is 'N' for a nullable column, else 'S' (with data when DefaultYData);
    // a code not listed keeps its letter.
    const char* DefaultCodes;
    bool DefaultYData;
    bool DefaultDataFromSize;      // DefaultData when DefaultSize is above 0
    char LastDefaultLiteral;       // ECol: codes '1' to this one carry a default literal
    MvsMustInsert MustInsert;
    // Indexes
    bool GbpOwnLetter;             // a partition's GBPCACHE letter itself; else blank 'C', any other 'A'
    int16_t DdlIdxPartCode;        // DdlIDX, a partition not allocated: the code and its token
    const char* DdlIdxPartToken;
    // Relationships
    bool RelIndexNames;            // the enforcing index names the relationship's databases
    // Storage
    bool LongSpace;                // GSpc reads the whole row and the partitions (else ids and IMPLICIT)
    // Name space: the table letters of probe 1 (letter, type pairs) and the
    // object types left unchecked (7023).
    const char* TableLetters;
    const char* UncheckedTypes;
    // Texts of traces, insert texts and titles
    const char* TLstEntry;         // TLst's entry trace
    const char* GChkEntry;         // GChk's entry trace
    const char* CNSpEntry;         // CNSp's entry trace
    const char* DescNotFound;      // GCol describe path: 7071 insert text
    const char* DescNoStorage;     // GCol describe path: 7060 insert text
    const char* YLstTitle;         // YLst's failure title
};

inline constexpr MvsDiffRow kMvsDiffs[] = {
    // 6.1
    {6, 0, false, true, 32, 255, "1V+2V+3V+4V+5V+AK-BS+DL-II-JJ-N -SQ+UU+", true, false, '5', MVS_MUST_NO_DATA, true,
     CSSERR_CREDDLERR, "MVSIdxPart", true, true, "A\x0dG\x01T\x01V\x02X\x1c", "", "Cid=%s.%s", "%s.%s.%s",
     "Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d", "%s,.%s", "%s.%s", "AliasList Failure"},
    // 5.1
    {5, 1, false, false, 30, 255, "1V+2V+3V+4V+5V+BS+N -SQ+UU+", true, false, '5', MVS_MUST_NO_DATA, false,
     CSSERR_CREIDXERR, "HeapAllocFail", true, false, "A\x0dG\x01T\x01V\x02", "\x06\x0c\x0f\x10\x1c", "Cid=%s.%s",
     "%s.%s.%s", "Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d", "%s,.%s", "%s.%s", "AliasList Failure"},
    // 4.1
    {4, 1, true, false, 30, 254, "1V-2V-3V-4V-BS-N -SQ-UU-", false, true, '4', MVS_MUST_NO_CODE, false,
     CSSERR_CREDDLERR, "MVSIdxPart", false, false, "A\x0dT\x01V\x02", "\x06\x0c\x0f\x10\x1c", "%s.%s",
     "Tbl=%s.%s.%s", "CheckNameSpace Entered Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d", "Cid=%s,Tbl=%s",
     "GetColEle Cid=%s,Tbl=%s", "Get Alias List Failure"},
};

// Tests read another release's row with the 6.1 statements bound (0: the
// bound release's own).
inline uint8_t g_MvsDiffRelease = 0;

inline const MvsDiffRow& MvsDiffOf(uint8_t dllVer)
{
    for (const MvsDiffRow& r : kMvsDiffs)
        if (r.DllVer == dllVer)
            return r;
    return kMvsDiffs[0];
}

inline const MvsDiffRow& MvsDiff()
{
    return MvsDiffOf(g_MvsDiffRelease ? g_MvsDiffRelease : MvsBound().DllVer);
}

// MvsEnterObject with the release's own entry trace `fmt` of the alias,
// creator and name (csscd61t).
int16_t MvsEnterObjectAs(MvsOp& op, int32_t line, const char* fmt, const s_CSS_IntDBAlias* a, const s_CSS_IntCID* c,
                         const char* name);

// The type probe 1's table letter names for the release, 0 for none.
inline uint8_t MvsTableLetterType(uint8_t letter)
{
    for (const char* p = MvsDiff().TableLetters; p[0]; p += 2)
        if (static_cast<uint8_t>(p[0]) == letter)
            return static_cast<uint8_t>(p[1]);
    return 0;
}
