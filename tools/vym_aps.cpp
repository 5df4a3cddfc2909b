// vym_aps - `vym query`: runs a query over a row file and its index file
// through access plan services and prints the rows (or, with --rids, the
// RRNs of a RID scan) and the plan it chose. Each --where is one OR-term:
// predicates joined by AND, of the forms
//   COL = v, <>, !=, <, <=, >, >=      COL [NOT] IN (v, ...)
//   COL [NOT] BETWEEN v AND v          COL IS [NOT] NULL
//   COL [NOT] LIKE 'pattern' [ESCAPE 'c']
// where v is an integer or a 'quoted text' ('' for a quote).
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

// ---- the predicate language ----------------------------------------------------------------

struct Tok {
    enum Kind { kWord, kNumber, kText, kSym, kEnd } kind;
    std::string text;
};

bool Tokenize(const std::string& s, std::vector<Tok>* out, std::string* err)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (std::isspace(ch)) {
            ++i;
        } else if (std::isalpha(ch) || ch == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            out->push_back({Tok::kWord, s.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(ch) || ((ch == '-' || ch == '+') && i + 1 < s.size() &&
                                        std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i + 1;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            out->push_back({Tok::kNumber, s.substr(i, j - i)});
            i = j;
        } else if (ch == '\'') {
            std::string text;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) {
                    *err = "a text without its closing quote";
                    return false;
                }
                if (s[j] == '\'' && j + 1 < s.size() && s[j + 1] == '\'') {
                    text.push_back('\'');
                    ++j;
                } else if (s[j] == '\'') {
                    break;
                } else {
                    text.push_back(s[j]);
                }
            }
            out->push_back({Tok::kText, text});
            i = j + 1;
        } else {
            static const char* const kSyms[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")", ","};
            bool found = false;
            for (const char* sym : kSyms) {
                if (s.compare(i, std::strlen(sym), sym) == 0) {
                    out->push_back({Tok::kSym, sym});
                    i += std::strlen(sym);
                    found = true;
                    break;
                }
            }
            if (!found) {
                *err = std::string("unexpected '") + s[i] + "'";
                return false;
            }
        }
    }
    out->push_back({Tok::kEnd, ""});
    return true;
}

// Parses the terms into a query record over the row file's columns.
class Parser {
public:
    Parser(const ixb::RowFile& rows, ixb::Query* q) : rows_(rows), q_(q) {}

    bool Term(const std::string& text, std::string* err)
    {
        toks_.clear();
        pos_ = 0;
        if (!Tokenize(text, &toks_, err))
            return false;
        q_->Term();
        do {
            if (!Predicate(err))
                return false;
        } while (Keyword("AND"));
        if (Peek().kind != Tok::kEnd) {
            *err = "unexpected \"" + Peek().text + "\"";
            return false;
        }
        return true;
    }

private:
    const Tok& Peek() const { return toks_[pos_]; }
    bool Keyword(const char* kw)
    {
        if (Peek().kind == Tok::kWord && strcasecmp(Peek().text.c_str(), kw) == 0) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Sym(const char* sym)
    {
        if (Peek().kind == Tok::kSym && Peek().text == sym) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Expect(bool ok, const std::string& what, std::string* err)
    {
        if (!ok)
            *err = what + " expected at \"" + (Peek().kind == Tok::kEnd ? "end" : Peek().text) + "\"";
        return ok;
    }

    // A value of the column as the index holds it.
    bool Value(const ixb::Column& c, std::vector<uint8_t>* out, std::string* err)
    {
        const Tok& t = Peek();
        if (c.type == ixb::kInt) {
            if (!Expect(t.kind == Tok::kNumber, "an integer", err))
                return false;
            long long v = std::strtoll(t.text.c_str(), nullptr, 10);
            if (v < INT32_MIN || v > INT32_MAX)
                return Expect(false, "a 32-bit integer", err);
            *out = ixb::IntValue(static_cast<int32_t>(v));
        } else {
            if (!Expect(t.kind == Tok::kText, "a 'quoted text'", err))
                return false;
            if (t.text.size() > c.width) {
                *err = "'" + t.text + "' is longer than column " + c.name + " (" + std::to_string(c.width) + ")";
                return false;
            }
            *out = ixb::CharValue(t.text, c.width);
        }
        ++pos_;
        return true;
    }

    bool Values(const ixb::Column& c, std::vector<std::vector<uint8_t>>* out, std::string* err)
    {
        if (!Expect(Sym("("), "(", err))
            return false;
        do {
            out->emplace_back();
            if (!Value(c, &out->back(), err))
                return false;
        } while (Sym(","));
        return Expect(Sym(")"), ")", err);
    }

    bool Like(int16_t col, const ixb::Column& c, bool negated, std::string* err)
    {
        if (c.type != ixb::kChar) {
            *err = "LIKE needs a character column (" + c.name + " holds integers)";
            return false;
        }
        if (!Expect(Peek().kind == Tok::kText, "a 'pattern'", err))
            return false;
        std::string pat = toks_[pos_++].text;
        std::vector<std::vector<uint8_t>> values{std::vector<uint8_t>(pat.begin(), pat.end())};
        if (Keyword("ESCAPE")) {
            if (!Expect(Peek().kind == Tok::kText && Peek().text.size() == 1, "a one-character 'escape'", err))
                return false;
            std::string esc = toks_[pos_++].text;
            values.emplace_back(esc.begin(), esc.end());
        }
        q_->Pred(col, negated ? APS_OP_NOTLIKE : APS_OP_LIKE, std::move(values));
        return true;
    }

    bool Compare(int16_t col, const ixb::Column& c, std::string* err)
    {
        static const std::pair<const char*, uint8_t> kOps[] = {
            {"=", APS_OP_EQ}, {"<>", APS_OP_NE}, {"!=", APS_OP_NE}, {"<", APS_OP_LT},
            {"<=", APS_OP_LE}, {">", APS_OP_GT}, {">=", APS_OP_GE},
        };
        for (const auto& op : kOps) {
            if (Sym(op.first)) {
                std::vector<uint8_t> v;
                if (!Value(c, &v, err))
                    return false;
                q_->Pred(col, op.second, {v});
                return true;
            }
        }
        return Expect(false, "a comparison", err);
    }

    bool Predicate(std::string* err)
    {
        if (!Expect(Peek().kind == Tok::kWord, "a column name", err))
            return false;
        int ci = rows_.Find(toks_[pos_].text);
        if (ci < 0) {
            *err = "no column \"" + toks_[pos_].text + "\"";
            return false;
        }
        ++pos_;
        const ixb::Column& c = rows_.cols[ci];
        auto col = static_cast<int16_t>(ci + 1);
        if (Keyword("IS")) {
            bool negated = Keyword("NOT");
            if (!Expect(Keyword("NULL"), "NULL", err))
                return false;
            q_->Pred(col, negated ? APS_OP_NOTNULL : APS_OP_ISNULL, {});
            return true;
        }
        bool negated = Keyword("NOT");
        if (Keyword("IN")) {
            std::vector<std::vector<uint8_t>> values;
            if (!Values(c, &values, err))
                return false;
            q_->Pred(col, negated ? APS_OP_NOTIN : APS_OP_IN, std::move(values));
            return true;
        }
        if (Keyword("BETWEEN")) {
            std::vector<uint8_t> lo, hi;
            if (!Value(c, &lo, err) || !Expect(Keyword("AND"), "AND", err) || !Value(c, &hi, err))
                return false;
            // A NOT BETWEEN's bounds do not qualify themselves.
            uint8_t incl = negated ? 0 : 1;
            q_->Pred(col, negated ? APS_OP_NOTBETWEEN : APS_OP_BETWEEN, {lo, hi}, incl, incl);
            return true;
        }
        if (Keyword("LIKE"))
            return Like(col, c, negated, err);
        if (negated)
            return Expect(false, "IN, BETWEEN or LIKE", err);
        return Compare(col, c, err);
    }

    const ixb::RowFile& rows_;
    ixb::Query* q_;
    std::vector<Tok> toks_;
    size_t pos_ = 0;
};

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
    Parser parser(rows, &query);
    for (const std::string& t : g_args.terms) {
        std::string err;
        if (!parser.Term(t, &err)) {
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
    query->add_option("ROWFILE", g_args.rowFile, "The row file (see ixbuild rows)")->required();
    query->add_option("INDEXFILE", g_args.indexFile, "Its index file (see ixbuild index); none: a table scan");
    query->add_option("--where", g_args.terms,
                      "One OR-term: predicates joined by AND, e.g. \"AGE >= 30 AND NAME LIKE 'A%'\"; repeatable");
    query->add_flag("--rids", g_args.rids, "Run a RID scan and print the RRNs instead of the rows");
    query->add_option("--limit", g_args.limit, "Print at most N rows");
    query->callback([&ctx] { ctx.exitCode = CmdQuery(ctx.home); });
});

}  // namespace
