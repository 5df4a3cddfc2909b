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

// A view's text as a product that folds unquoted names to upper (`fold`
// 'U') or lower ('L') case holds it: each word or quoted name that is one of
// `names` (matched as SQLite matches names, case aside) is written as that
// exact name in double quotes wherever folding would change it; a name in
// ` or [ ] quotes goes into double quotes. Words before a parenthesis
// (calls), keywords and literals are kept; `fold` 0, or a text that cannot
// be read, gives the text unchanged.
std::string HeldViewText(const std::string& text, const std::vector<std::string>& names, char fold);

}  // namespace vymmirror
