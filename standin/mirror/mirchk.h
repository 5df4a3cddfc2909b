// mirchk.h - the CHECK constraints of a CREATE TABLE statement, which SQLite
// keeps only in its text (sqlite_schema.sql).
#pragma once

#include <string>
#include <vector>

namespace vymmirror {

// One CHECK clause: its CONSTRAINT name ("" when unnamed), the column whose
// definition holds it ("" for a table constraint) and the condition as
// written, in its parentheses.
struct CheckClause {
    std::string name, column, text;
};

// The CHECK clauses of `sql` in the order written. False with the reason
// when the text cannot be read (an unterminated quote or comment,
// parentheses that do not match, a CHECK without its condition).
bool ParseChecks(const std::string& sql, std::vector<CheckClause>* out, std::string* why);

// The generation expressions of the columns of `sql` (GENERATED ALWAYS AS
// (...) or AS (...)): no name, the column and the expression as written, in
// its parentheses. False with the reason as ParseChecks.
bool ParseGenerated(const std::string& sql, std::vector<CheckClause>* out, std::string* why);

}  // namespace vymmirror
