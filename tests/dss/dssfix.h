// dssfix.h - a started environment with the directory and the relational
// services' RDBFreeMem, plus builders of alias, key and relationship records.
#pragma once

#include "dssvec.h"
#include "envfix.h"

#include <cstring>
#include <string>
#include <vector>

// Base for the directory tests: it fetches the two service vectors after the environment has
// started and gives the tests short ways to the error area and to releasing lists. The directory
// allocates its lists, but they are released through the relational services, so both are needed.
class DssTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        // A missing vector or RDBFreeMem ends the set-up here, before a test could call through a
        // null pointer.
        ASSERT_NE(dss, nullptr);
        ASSERT_NE(rdb, nullptr);
        ASSERT_NE(rdb->RDBFreeMem, nullptr);
    }
    // A reference to the calling thread's own error area, so a test can also preset it and see
    // whether a call leaves it alone.
    ERR_ExtErr& Err() { return env->EnvGetTLS()->Edata; }
    std::string DbPath() const { return home_ + "/directory.db"; }
    // Releases a list once, as its caller does.
    void Free(KQT_HRTN h) { EXPECT_EQ(rdb->RDBFreeMem(h), 0); }
    // The directory holds no alias at all.
    void ExpectNoAlias()
    {
        DSS_DBAliasRec* list = nullptr;
        KQT_HRTN h = 0;
        int16_t rc = dss->GetAllDBAlias(&list, &h);
        EXPECT_EQ(rc, DSS_NOT_FOUND) << "nothing is stored";
        // Only a call that succeeded hands over a list, and then it is released although the test
        // has already failed.
        if (rc == 0)
            Free(h);
    }

    DSS_PubFunc* dss = nullptr;
    RDB_PubFunc* rdb = nullptr;
};

// Copies `text` into a fixed field; the test fails when it does not fit.
template <size_t N>
void Set(char (&field)[N], const std::string& text)
{
    // Strictly less, because one byte is kept for the terminator: a field of 13 takes 12 bytes. A
    // failure returns from this function only, so the caller goes on with the field unchanged.
    ASSERT_LT(text.size(), N) << text;
    // Clears the whole field so that a shorter text leaves nothing of a longer one behind it.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

inline DSS_DBAliasRec OdbcAlias(const std::string& name, const std::string& conn = "Driver=SQLite3;Database=:memory:")
{
    // All other fields stay zero, among them the modification stamp, which one of the alias tests
    // relies on.
    DSS_DBAliasRec r{};
    Set(r.Name, name);
    r.DBMSType = 'M';
    r.DBAliasDBMSDLLVer = 16;
    Set(r.ConnectStr, conn);
    return r;
}

inline s_DSS_PKData Key(const std::string& alias, const std::string& creator, const std::string& table,
                        std::vector<const char*> cols = {"ID"})
{
    s_DSS_PKData k{};
    Set(k.DBAliasName, alias);
    Set(k.TblCreator, creator);
    Set(k.TblName, table);
    // The count is that of the list given, while the loop below stops at DSS_MAX_KEYCOLS; a longer
    // list thus yields a count above the entries filled.
    k.NumCols = static_cast<int16_t>(cols.size());
    for (size_t i = 0; i < cols.size() && i < DSS_MAX_KEYCOLS; ++i)
        k.Col[i] = cols[i];
    return k;
}

// A relationship definition with its own storage for the lists.
struct RelDef {
    // Hdr reads these by position, so the order must match the constructor's list.
    std::vector<std::string> names;      // dependent alias, creator, table, parent alias, creator, table, rel
    std::vector<std::string> parCols, depCols;
    std::vector<std::pair<std::string, std::string>> preds;
    std::vector<char> parBuf, depBuf, predBuf;
    // Two buffers for each predicate, the parent's expression and then the dependent's.
    std::vector<std::vector<char>> exprBufs;
    s_RDBRelIntHdr hdr{};

    RelDef(char kind, const std::string& depAlias, const std::string& depCid, const std::string& depTbl,
           const std::string& parAlias, const std::string& parCid, const std::string& parTbl, const std::string& rel,
           std::vector<std::string> pc = {"ID"}, std::vector<std::string> dc = {"PARENT_ID"})
        : names{depAlias, depCid, depTbl, parAlias, parCid, parTbl, rel}, parCols(std::move(pc)), depCols(std::move(dc))
    {
        // Only the kind is set here; the pointers are filled in by Hdr, which must be called
        // before the header is used.
        hdr.Type = kind;
    }
    static void FillCols(const std::vector<std::string>& cols, std::vector<char>* buf, int16_t type)
    {
        buf->assign(RdbRelColListSize(static_cast<int>(cols.size())), 0);
        auto* list = reinterpret_cast<s_RDBRelIntColList*>(buf->data());
        list->NumCols = static_cast<int16_t>(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            list->Col[i].pColName = cols[i].c_str();
            // Types count up from the given one and the delimiter flag alternates, so three
            // columns get 22, 23, 24 and 0, 1, 0. Neighbouring columns therefore differ in more
            // than their names.
            list->Col[i].DataType = static_cast<int16_t>(type + i);
            list->Col[i].DelimNeeded = static_cast<uint8_t>(i % 2);
        }
    }
    static s_RDBRelIntExpr* Expr(const std::string& text, std::vector<char>* buf)
    {
        buf->assign(RdbRelExprSize(static_cast<int>(text.size())), 0);
        auto* e = reinterpret_cast<s_RDBRelIntExpr*>(buf->data());
        // The length is what bounds the text; the copy below adds no terminator.
        e->Len = static_cast<int16_t>(text.size());
        std::memcpy(e->Text, text.data(), text.size());
        return e;
    }
    // The header, pointing at this object's storage.
    const s_RDBRelIntHdr* Hdr()
    {
        // Every pointer is set anew on each call, so changed names, columns or predicates are
        // picked up. The result points into this object and holds only until it is changed, copied
        // over or destroyed, or Hdr is called again.
        hdr.pDepDBAliasName = names[0].c_str();
        hdr.pDepCreatorID = names[1].c_str();
        hdr.pDepTableName = names[2].c_str();
        hdr.pParDBAliasName = names[3].c_str();
        hdr.pParCreatorID = names[4].c_str();
        hdr.pParTableName = names[5].c_str();
        hdr.pRelName = names[6].c_str();
        FillCols(parCols, &parBuf, 22);
        FillCols(depCols, &depBuf, 22);
        hdr.pParColList = reinterpret_cast<s_RDBRelIntColList*>(parBuf.data());
        hdr.pDepColList = reinterpret_cast<s_RDBRelIntColList*>(depBuf.data());
        // Reset first, so a list from an earlier call does not stay once the predicates are gone.
        hdr.pPredList = nullptr;
        if (!preds.empty()) {
            predBuf.assign(RdbRelPredListSize(static_cast<int>(preds.size())), 0);
            auto* list = reinterpret_cast<s_RDBRelIntPredList*>(predBuf.data());
            list->NumPreds = static_cast<int16_t>(preds.size());
            exprBufs.assign(preds.size() * 2, {});
            for (size_t i = 0; i < preds.size(); ++i) {
                // Predicate 0 uses buffers 0 and 1, predicate 1 uses 2 and 3.
                list->Pred[i].pParExpr = Expr(preds[i].first, &exprBufs[2 * i]);
                list->Pred[i].pDepExpr = Expr(preds[i].second, &exprBufs[2 * i + 1]);
            }
            hdr.pPredList = list;
        }
        return &hdr;
    }
};

// The texts of a chain, one per element, taken by `get`.
template <class Elem, class Get>
std::vector<std::string> Walk(const Elem* e, Get get)
{
    std::vector<std::string> out;
    // A null chain gives an empty vector, so an empty list needs no special case.
    for (; e; e = e->pNext)
        out.push_back(get(e));
    return out;
}
