// dmlint.h - what the DML services' modules share.
#pragma once

#include "../rdbint.h"
#include "dmlvec.h"

#include <string>

namespace dml {

// The product of an ODBC connection, from the DBMS name its driver gives.
RdbProduct ProductOf(const s_RDBConnCB* conn);

// Appends `name` to `sql`, delimited when the connection needs it; false
// when it cannot be.
bool AppendName(s_RDBConnCB* conn, const char* name, std::string* sql);

// dmlorder
int16_t DMLDetProcessOrder(const s_DMLTableList* tables, int16_t opt1, s_RDBProcOrder** out, KQT_HRTN* mem,
                           int16_t* idx, int16_t opt2, uint8_t inclDirRels);

}  // namespace dml
