// db2int.h - what the modules of the DB2 client runtime stand-in share.
#pragma once

#include "sqlrt.h"
#include "vymdb2rt.h"

#include "rdbvec.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vymdb2rt {

// ---- db2fix: fixture files ---------------------------------------------------------
struct HostVarDef {
    std::string name;
    uint16_t sqltype = 0;
    uint32_t sqllen = 0;
};
// Rows a section answers for these inputs (none: for any).
struct ScriptSet {
    std::vector<std::string> inputs;
    std::vector<Row> rows;
};
struct SectionDef {
    int section = 0;
    int callType = 0;      // 24 singleton, 26 cursor
    std::string sql;       // empty: scripted rows only
    std::vector<HostVarDef> in, out;
    int stmtNo[2] = {0, 0};            // the input and output lists' statement numbers (0: not checked)
    std::vector<ScriptSet> scripted;   // from the fixture
};
// A package as the fixture defines it for its family, by name.
struct PackageDef {
    std::string contoken;
    std::map<int, SectionDef> sections;
};
struct Fixture {
    std::string path;
    FixtureInfo info;
    std::map<std::string, PackageDef> packages;                        // by package name
    std::map<std::pair<std::string, std::string>, std::string> bound;  // (collection, package) -> token
    std::map<std::string, std::vector<s_DSQLDescCol>> describes;
    sqlite3* db = nullptr;
    ~Fixture();
};
// Opens a fixture read-only and checks it whole; null with the reason.
std::shared_ptr<Fixture> LoadFixture(const std::string& path, std::string* why);
// The rows of a section's SQL run on the fixture, inputs bound in order.
bool RunSection(Fixture& fx, const SectionDef& def, const std::vector<Value>& inputs, std::vector<Row>* rows,
                std::string* why);
// True for a host-variable type and length the runtime exchanges.
bool ValidHostVar(uint16_t sqltype, uint32_t sqllen);
// Trailing blanks dropped.
std::string Rtrim(std::string s);

// ---- db2exec: the statements ---------------------------------------------------------
// One statement between sqlastrt and sqlastop.
struct Statement {
    sqla_program_id pid{};
    sqlca* ca = nullptr;
    std::vector<sqla_setd_list> lists[2];   // input (2), output (3)
    uint16_t stmtNo[2] = {0, 0};            // each list's statement number as sqlaaloc gave it
};
// Runs sqlacall for the calling thread's DB2 connection; the outcome in st.ca.
void Call(Statement& st, uint16_t callType, uint16_t section, uint16_t inId, uint16_t outId);
// Fills the SQLCA's code, SQLSTATE and message tokens.
void SetCode(sqlca* ca, int32_t code, const char* state, const std::string& tokens = "");
// sqlaaloc answers 4959 when this is on.
int32_t ForcedAllocCode();

}  // namespace vymdb2rt
