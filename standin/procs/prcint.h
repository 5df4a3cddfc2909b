// prcint.h - what the modules of the procedure fixture engine share.
#pragma once

#include "vymprocs.h"

#include "rdbvec.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vymprocs {

// ---- prcparse: the call forms of the families -----------------------------------
// What a family's parser finds in a statement text.
struct CallText {
    bool call = false;                // a procedure call (else a plain statement)
    std::string owner;
    std::string name;                 // as called, release prefix included
    std::vector<std::string> binds;   // Oracle: bind names in order, without ':'
    int markers = -1;                 // '?' markers (-1: the form has none)
};
// False with the reason when `text` is a call of `family` that does not
// parse; a text that is no call of the family answers true with call unset.
bool ParseCall(char family, const std::string& text, CallText* out, std::string* why);
// The call text a template stands for with `owner`.
std::string RenderText(const std::string& tmpl, const std::string& owner);
// Where `got` first differs from `expected`, for a message.
std::string FirstDifference(const std::string& expected, const std::string& got);

// ---- prcfix: fixture files -------------------------------------------------------
struct ColDef {
    std::string name;
    uint8_t dataType = 0;
    int32_t len = 0;
};
struct ProcDef {
    std::string name;
    int kind = 0;
    std::string text;    // template
    std::string body;    // empty: scripted rows only
    std::vector<ColDef> in, out;
};
struct Fixture {
    std::string path;
    FixtureInfo info;
    std::map<std::string, ProcDef> procs;
    std::map<std::string, std::vector<s_DSQLDescCol>> describes;
    sqlite3* db = nullptr;
    ~Fixture();
};
// Opens a fixture read-only and checks it whole; null with the reason.
std::shared_ptr<Fixture> LoadFixture(const std::string& path, std::string* why);
// The rows of a procedure body run on the fixture, inputs bound in order.
bool RunBody(Fixture& fx, const ProcDef& def, const std::vector<Value>& inputs, std::vector<Row>* rows,
             std::string* why);

}  // namespace vymprocs
