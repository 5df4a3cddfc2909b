// vym_aps - `vym query`: runs a query over a row file and its index file
// through access plan services and prints the rows (or, with --rids, the
// RRNs of a RID scan) and the plan it chose. Each --where is one OR-term:
// predicates joined by AND, in the language of ixb::ParseTerm (ixbwhere).
#include "vymcli.h"
#include "vymhost.h"

#include "apsrec.h"
#include "ixb.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct QueryArgs {
    std::string rowFile;
    std::string indexFile;
    std::vector<std::string> terms;
    bool rids = false;
    long limit = -1;
};

QueryArgs g_args;

// ---- running it -------------------------------------------------------------------------------

std::string PlanText(const s_APE_Operator* op)
{
    if (!op)
        return "?";
    switch (op->Ident) {
    case APS_OPER_TBSCAN:
        return "TABLE SCAN";
    case APS_OPER_FETCH:
        return "FETCH(" + PlanText(reinterpret_cast<const s_APE_Fetch*>(op)->pSrcData) + ")";
    case APS_OPER_IXSCAN:
        return reinterpret_cast<const s_APE_IxScan*>(op)->pIdxObj->Name;
    default: {
        auto* a = reinterpret_cast<const s_APE_IxAND*>(op);
        return std::string(op->Ident == APS_OPER_IXAND ? "AND(" : "OR(") + PlanText(a->pSrcData1) + ", " +
               PlanText(a->pSrcData2) + ")";
    }
    }
}

void ShowFailure(const char* what, int16_t rc)
{
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    const char* id = nullptr;
    const char* text = nullptr;
    err->ErrGetMsgText(KQT_COMP_APS, rc, &id, &text);
    std::fprintf(stderr, "vym: %s: %d %s%s%s\n", what, rc, id ? id : "", id ? ": " : "", text ? text : "");
}

struct Session {
    APS_PubFunc* aps = nullptr;
    MEM_PubFunc* mem = nullptr;
    KQT_HHEAP heap = 0, compile = 0;
    s_APSEnvCB cb{};
    void *env = nullptr, *conn = nullptr, *stmt = nullptr;

    ~Session()
    {
        if (stmt)
            aps->pApsFreeHandle(APS_HTYPE_STMT, stmt);
        if (conn)
            aps->pApsFreeHandle(APS_HTYPE_CONN, conn);
        if (env)
            aps->pApsFreeHandle(APS_HTYPE_ENV, env);
        if (compile)
            mem->MemHeapClose(compile);
        if (heap)
            mem->MemHeapClose(heap);
    }
};

void PrintRow(const ixb::RowFile& rows, const uint8_t* row)
{
    for (size_t c = 0; c < rows.cols.size(); ++c)
        std::printf("%s%s", c ? "\t" : "", ixb::Text(rows, row, static_cast<int>(c)).c_str());
    std::printf("\n");
}

int FetchRows(Session& s, ixb::RowFile& rows, s_APSQry_Hdr* q)
{
    ixb::Eval eval;
    eval.rows = &rows;
    eval.query = q;
    for (size_t c = 0; c < rows.cols.size(); ++c)
        std::printf("%s%s", c ? "\t" : "", rows.cols[c].name.c_str());
    std::printf("\n");
    std::vector<uint8_t> buf(rows.rowLen);
    long n = 0;
    int16_t rc = 0;
    while ((g_args.limit < 0 || n < g_args.limit) &&
           (rc = s.aps->pApsFetch(s.stmt, &eval.cb, ixb::CompFunc, buf.data(), rows.rowLen)) == 0) {
        PrintRow(rows, buf.data());
        ++n;
    }
    s_APE_Return* spec = &static_cast<s_APS_StmtBlk*>(s.stmt)->Spec;
    int32_t blocks = spec->ActIdxIO;
    s.aps->pApsCloseCsr(s.stmt);
    if (rc != 0 && rc != APSERR_NO_DATA) {
        ShowFailure("fetch", rc);
        return kExitFault;
    }
    std::printf("(%ld rows; %ld index blocks read)\n", n, static_cast<long>(blocks));
    return kExitOk;
}

int ScanRids(Session& s, s_APSQry_Hdr* q)
{
    s_APS_RidScan_Results* res = nullptr;
    if (int16_t rc = s.aps->pApsRidScanSet(s.stmt, q, &res)) {
        ShowFailure("RID scan", rc);
        return kExitFault;
    }
    std::printf("plan: %s%s\n", PlanText(static_cast<s_APS_StmtBlk*>(s.stmt)->Spec.p1stStep).c_str(),
                q->NeedFullRowCompare == 2 ? " (candidates: the rows still need a full comparison)" : "");
    long n = 0;
    int16_t rc = s.aps->pApsRidScanKey(s.stmt, q);
    while (rc == 0) {
        for (int i = 0; i < res->RRNCount && (g_args.limit < 0 || n < g_args.limit); ++i, ++n)
            std::printf("%ld\n", static_cast<long>(res->RRNs[i]));
        if (res->RetCode != 2 || (g_args.limit >= 0 && n >= g_args.limit))
            break;
        rc = s.aps->pApsRidScanRRN(s.stmt);
    }
    int16_t end = s.aps->pApsRidScanEnd(s.stmt);
    if (rc || end) {
        ShowFailure("RID scan", rc ? rc : end);
        return kExitFault;
    }
    std::printf("(%ld RRNs)\n", n);
    return kExitOk;
}

int Run(Session& s, ixb::RowFile& rows, ixb::IndexFile* index)
{
    ixb::Query query;
    for (const std::string& t : g_args.terms) {
        std::string err;
        if (!ixb::ParseTerm(rows, t, &query, &err)) {
            std::fprintf(stderr, "vym: --where \"%s\": %s\n", t.c_str(), err.c_str());
            return kExitFault;
        }
    }
    int32_t tblId = index && !index->descs.empty() ? index->descs[0].TblId : 1;
    s_APSQry_Hdr* q = query.Table(tblId, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    s.cb = ixb::MakeEnvCB();
    int16_t rc = s.mem->MemHeapOpen(&s.heap, 4, 0);
    if (!rc)
        rc = s.aps->pApsAllocHandle(APS_HTYPE_ENV, s.heap, &s.cb, nullptr, &s.env);
    if (!rc)
        rc = s.aps->pApsAllocHandle(APS_HTYPE_CONN, s.heap, nullptr, s.env, &s.conn);
    if (!rc)
        rc = s.aps->pApsAllocHandle(APS_HTYPE_STMT, s.heap, nullptr, s.conn, &s.stmt);
    if (!rc)
        rc = s.aps->pApsOpenConn(s.conn, &rows, index);
    if (rc) {
        ShowFailure("open", rc);
        return kExitFault;
    }
    if (g_args.rids)
        return ScanRids(s, q);
    rc = s.mem->MemHeapOpen(&s.compile, 2, 151);
    if (!rc)
        rc = s.aps->pApsOpenCsr(s.stmt, s.compile, q);
    if (rc) {
        ShowFailure("open cursor", rc);
        return kExitFault;
    }
    s_APE_Return* spec = &static_cast<s_APS_StmtBlk*>(s.stmt)->Spec;
    std::printf("plan: %s (estimated %ld rows, cost %.2f)\n", PlanText(spec->p1stStep).c_str(),
                static_cast<long>(spec->Cards), spec->Cost);
    return FetchRows(s, rows, q);
}

int CmdQuery(const std::string& home)
{
    ixb::RowFile rows;
    ixb::IndexFile index;
    std::string err;
    if (!ixb::ReadRows(g_args.rowFile, &rows, &err) ||
        (!g_args.indexFile.empty() && !ixb::OpenIndex(g_args.indexFile, false, &index, &err))) {
        std::fprintf(stderr, "vym: %s\n", err.c_str());
        return kExitFault;
    }
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    int exitCode = kExitFault;
    if (VymCompStart(KQT_COMP_APS, "RXvAPS00") != 0) {
        std::fprintf(stderr, "vym: %s\n", VymLastError());
    } else {
        Session s;
        s.aps = static_cast<APS_PubFunc*>(VymCompVector(KQT_COMP_APS));
        s.mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
        exitCode = Run(s, rows, g_args.indexFile.empty() ? nullptr : &index);
    }
    VymEnvStop();
    return exitCode;
}

VymCommands g_apsCommands({"query"}, [](CLI::App& app, VymCliContext& ctx) {
    // Each command line starts from the options' defaults (a batch parses many).
    g_args = QueryArgs{};
    CLI::App* query = app.add_subcommand("query", "Query a row file through access plan services and its index file");
    VymInputFile(query->add_option("ROWFILE", g_args.rowFile, "The row file (see ixbuild rows)"))->required();
    VymInputFile(query->add_option("INDEXFILE", g_args.indexFile, "Its index file (see ixbuild index); none: a table scan"));
    VymDeclare(query->add_option("--where", g_args.terms,
                      "One OR-term: predicates joined by AND, e.g. \"AGE >= 30 AND NAME LIKE 'A%'\"; repeatable"), VymKind::Text);
    query->add_flag("--rids", g_args.rids, "Run a RID scan and print the RRNs instead of the rows");
    query->add_option("--limit", g_args.limit, "Print at most N rows (0 or more)")->check(CLI::Range(0L, LONG_MAX));
    query->callback([&ctx] { ctx.exitCode = CmdQuery(ctx.home); });
});

}  // namespace
