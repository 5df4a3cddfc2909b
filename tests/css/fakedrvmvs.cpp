// fakedrvmvs - the fake driver's storage: table spaces (with partitions)
// and databases as a DB2 for MVS driver reads them, the table spaces of the
// other products that have them, segments of SQL Server and Sybase aliases
// and dbspaces of Informix aliases. The product is the asking alias's.
#include "cssint.h"
#include "fakedrv.h"

#include <cstdio>
#include <cstring>

namespace {

struct FakePart {
    int16_t PartId;
    int16_t PriQty;
    const char* VcatName;
};

// Rows with Product '2' are found by DBName and Name together, rows with '*' by Name alone.
// NumParts must not exceed the length of the array behind Parts, because ServeIntTsp indexes Parts
// up to that count; 0 goes with a null Parts.
struct FakeTsp {
    char Product;            // '2' DB2 for MVS, '*' every other product with table spaces
    const char* DBName;      // DB2 for MVS only
    const char* Name;
    const char* Cid;
    int32_t Id;
    int32_t DBId;
    char Type;
    char Implicit;
    int16_t NumParts;
    const FakePart* Parts;
};

// ServeIntTsp chains these in array order, so they have to stay in ascending PartId for the
// partitions to come out in partition order.
const FakePart kParts[] = {{1, 720, "VCATA"}, {2, 1440, "VCATB"}, {3, 2160, "VCATC"}};

// TSONE stands in two databases on purpose of lookup by both names: DSNDB04 gives Id 12, PAYROLL
// gives Id 21. ServeSpcList returns rows in this order.
const FakeTsp kTsp[] = {
    {'2', "DSNDB04", "TSPART", "SYSADM", 11, 4, 'P', 'N', 3, kParts},
    {'2', "DSNDB04", "TSONE", "SYSADM", 12, 4, 'S', 'Y', 0, nullptr},
    {'2', "PAYROLL", "TSONE", "PAYADM", 21, 260, 'S', 'N', 0, nullptr},
    {'*', "", "USERSPACE1", "SYSIBM", 2, 0, 'A', 'N', 0, nullptr},
    {'*', "", "SYSCATSPACE", "SYSIBM", 0, 0, 'S', 'N', 0, nullptr},
};

struct FakeDb {
    const char* Name;
    char DefDB;
};
const FakeDb kDbs[] = {{"DSNDB04", 'Y'}, {"PAYROLL", 'N'}};

struct FakeSeg {
    const char* Name;
    int32_t Id;
    char DefSeg;
};
const FakeSeg kSegs[] = {{"default", 1, 'Y'}, {"logsegment", 2, 'N'}};

struct FakeDbs {
    const char* Name;
    int16_t Id;
    char Type;
};
const FakeDbs kDbspaces[] = {{"rootdbs", 1, 'N'}, {"blobdbs", 2, 'B'}};

char Product(const s_CSS_IntDBAlias* dba) { return dba ? dba->DBMSType : 0; }

// DB2 for MVS needs both names to agree. For any other product the database name must be empty, so
// USERSPACE1 asked for with a database name matches nothing.
bool Matches(const FakeTsp& t, char product, const char* db, const char* name)
{
    if (product == DBMS_DB2MVS)
        return t.Product == '2' && std::strcmp(t.DBName, db) == 0 && std::strcmp(t.Name, name) == 0;
    return t.Product == '*' && !*db && std::strcmp(t.Name, name) == 0;
}

// Cuts the text to CSS_NAME_LEN - 1 characters and always terminates it. Only a pointer comes in,
// so the field must really have CSS_NAME_LEN bytes.
void Put(char* field, const char* text) { std::snprintf(field, CSS_NAME_LEN, "%s", text); }

// The result points into the static table, so nobody frees it; null means no row matched.
const FakeTsp* FindTsp(char product, const char* db, const char* name)
{
    for (const FakeTsp& t : kTsp)
        if (Matches(t, product, db, name))
            return &t;
    return nullptr;
}

// pCssGetSpcData: one container of the alias's product, or 7071.
int16_t ServeSpcData(CSS_TspRec* r)
{
    const char p = Product(r->pDBA);
    if (p == DBMS_SYBASE || p == DBMS_MSSQL) {
        // Segments answer completely within this branch: "logsegment" gives TspIntID 2 and DefSeg
        // 'N', and an unknown name returns here without trying the table spaces.
        for (const FakeSeg& g : kSegs)
            if (std::strcmp(g.Name, r->Name) == 0) {
                r->TspIntID = g.Id;
                r->DefSeg = g.DefSeg;
                return 0;
            }
        return CSSERR_CACHENOTFND;
    }
    if (p == DBMS_INFORMIX) {
        for (const FakeDbs& d : kDbspaces)
            if (std::strcmp(d.Name, r->Name) == 0) {
                // A dbspace reports its number in DbsIntID, whereas segments and table spaces use
                // TspIntID.
                r->DbsIntID = d.Id;
                r->Type = d.Type;
                return 0;
            }
    }
    const FakeTsp* t = FindTsp(p, r->DBName, r->Name);
    if (!t)
        return CSSERR_CACHENOTFND;
    r->TspIntID = t->Id;
    r->DBIntID = t->DBId;
    r->Type = t->Type;
    r->Implicit = t->Implicit;
    Put(r->Cid, t->Cid);
    if (p == DBMS_DB2MVS) {
        // m refers into the request, so these assignments fill r itself. The buffer pool name and
        // the partition list are not set here; ServeIntTsp adds them to the internal record.
        s_DB261_Tsp& m = r->DBMS.DB261;
        m.NumParts = t->NumParts;
        // A partitioned table space gets segment size 0, any other gets 4: TSPART with 3
        // partitions has 0, TSONE has 4.
        m.SegSize = t->NumParts ? 0 : 4;
        m.Close = 'Y';
        m.Erase = 'N';
        m.LockRule = 'A';
        m.LockPart = 'N';
        m.Log = 'Y';
        m.Status = 'A';
        m.MemCluster = 'N';
        m.Large = 'N';
        m.Lob = 'N';
        m.CcsId = 37;
        m.NumTables = 1;
        m.MaxRows = 255;
        m.LockMax = -1;
        m.PgSize = 4;
        m.DsSize = 0;
    }
    return 0;
}

// The CSS component must have its block in the environment before this is called, since
// ServeIntTsp dereferences the result directly to reach hRECCache.
CSS_DescBlk* Anchor()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &a);
    return static_cast<CSS_DescBlk*>(a);
}

// pCssIntTSPProc: a DB2 for MVS table space gets its product part, its
// buffer pool and its partitions in partition order.
int16_t ServeIntTsp(void* rec, CSS_TspRec* r)
{
    if (Product(r->pDBA) != DBMS_DB2MVS)
        return 0;
    auto* t = static_cast<s_CSSIntTsp*>(rec);
    MEM_PubFunc* mem = memgfloc();
    // The product part is copied whole from the request, so it has to be filled beforehand, as
    // ServeSpcData does. The partition pointer is then cleared, because the list built below
    // belongs to this record; without partitions it stays null.
    t->DBMS.DB261 = r->DBMS.DB261;
    t->DBMS.DB261.pPartition = nullptr;
    if (int16_t rc = mem->MemSinkString("BP0", &t->DBMS.DB261.pBPname))
        return rc;
    const FakeTsp* f = FindTsp(DBMS_DB2MVS, r->DBName, r->Name);
    // tail points at the pointer to be set next: first pPartition, then the pNext of the entry
    // just added. That keeps the order and needs no special case for the first entry.
    s_CSSINT_MVSTbsPart** tail = &t->DBMS.DB261.pPartition;
    // An unknown table space leaves f null, which skips the loop and returns 0 with an empty list.
    for (int i = 0; f && i < f->NumParts; ++i) {
        void* blk = nullptr;
        if (int16_t rc = mem->MemEHeapAllocEntry(Anchor()->hRECCache, sizeof(s_CSSINT_MVSTbsPart), &blk))
            return rc;
        auto* p = static_cast<s_CSSINT_MVSTbsPart*>(blk);
        // Zeroing also sets pNext to null, which ends the list after the last partition.
        std::memset(p, 0, sizeof *p);
        const FakePart& s = f->Parts[i];
        p->PartId = s.PartId;
        p->PriQty = s.PriQty;
        p->SecQty = 0;
        p->FreePage = 0;
        p->PctFree = 5;
        p->Compress = 'N';
        p->GbpCache = 'C';
        p->TrackMod = 'Y';
        p->Spare = ' ';
        // The || stops at the first string that can't be stored. The entry is linked only after
        // all four are in place, so the list never holds one with missing names.
        if (mem->MemSinkString("", &p->pICid) || mem->MemSinkString("", &p->pIName) ||
            mem->MemSinkString(s.VcatName, &p->pVcatName) || mem->MemSinkString("SYSDEFLT", &p->pStgName))
            return CSSERR_STRSINKFAIL;
        *tail = p;
        tail = &p->pNext;
    }
    return 0;
}

// pCssGetSpcList: the table spaces of the database (DB2 for MVS) or of the
// alias, in fixture order; 7071 when there are none.
int16_t ServeSpcList(CSS_SLCtlRec* r)
{
    const char p = Product(r->pDBA);
    s_CSS_TspList** tail = &r->pSpcList;
    for (const FakeTsp& t : kTsp) {
        // For DB2 for MVS the database decides: DSNDB04 lists TSPART and TSONE, PAYROLL only its
        // own TSONE. Other products get the '*' rows whatever DBName holds.
        if (p == DBMS_DB2MVS ? (t.Product != '2' || std::strcmp(t.DBName, r->DBName) != 0) : t.Product != '*')
            continue;
        int16_t rc = 0;
        auto* e = NewElement<s_CSS_TspList>(r->hListHeap, &rc);
        if (!e)
            return rc;
        e->Implicit = t.Implicit;
        e->Type = t.Type;
        Put(e->Name, t.Name);
        *tail = e;
        tail = &e->pNext;
        // The count is added to, not set, and decides the return code below, so the caller must
        // pass NumRecs as 0.
        ++r->NumRecs;
    }
    return r->NumRecs ? 0 : CSSERR_CACHENOTFND;
}

int16_t ServeDbnList(CSS_DLCtlRec* r)
{
    s_CSS_DbList** tail = &r->pDBList;
    for (const FakeDb& d : kDbs) {
        int16_t rc = 0;
        auto* e = NewElement<s_CSS_DbList>(r->hListHeap, &rc);
        if (!e)
            return rc;
        e->DefDB = d.DefDB;
        Put(e->Name, d.Name);
        *tail = e;
        tail = &e->pNext;
        ++r->NumRecs;
    }
    return 0;
}

}  // namespace

// On failure the heap's return code goes out through rc and the result is null. On success the
// block is zeroed, so a pNext inside it starts as the end of a list.
void* FakeNewElement(KQT_HHEAP heap, uint32_t size, int16_t* rc)
{
    void* blk = nullptr;
    *rc = memgfloc()->MemHeapAllocEntry(heap, size, &blk);
    if (*rc != 0)
        return nullptr;
    std::memset(blk, 0, size);
    return blk;
}

FakeDrvServer FakeSpcServer(int slot)
{
    switch (slot) {
    case static_cast<int>(CssDrvSlot(100)):
        return [](int, void*, void* req, void*, int16_t) { return ServeSpcData(static_cast<CSS_TspRec*>(req)); };
    case static_cast<int>(CssDrvSlot(104)):
        return [](int, void*, void* req, void*, int16_t) { return ServeSpcList(static_cast<CSS_SLCtlRec*>(req)); };
    case static_cast<int>(CssDrvSlot(108)):
        return [](int, void*, void* req, void*, int16_t) { return ServeDbnList(static_cast<CSS_DLCtlRec*>(req)); };
    // This slot also needs the internal record in rec, which ServeIntTsp completes; the other
    // three work on the request alone.
    case static_cast<int>(CssDrvSlot(240)):
        return [](int, void* rec, void* req, void*, int16_t) { return ServeIntTsp(rec, static_cast<CSS_TspRec*>(req)); };
    default:
        return nullptr;
    }
}
