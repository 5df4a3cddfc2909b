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

// One foreign key clause: its CONSTRAINT name ("" when unnamed), the
// dependent's columns (a column's REFERENCES: that column) and the parent
// table, unquoted.
struct ForeignKeyClause {
    std::string name;
    std::vector<std::string> cols;
    std::string parent;
};

// The foreign key clauses of the CREATE TABLE text `sql` in the order
// written; false with the reason as ParseChecks.
bool ParseForeignKeys(const std::string& sql, std::vector<ForeignKeyClause>* out, std::string* why);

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

// A table or view of the schema with its columns.
struct SchemaObject {
    std::string name;
    std::vector<std::string> columns;
};

// The same over the schema's objects: a column is spelt as the object the
// view reads spells it (a qualified one as its qualifier's object, or the
// object its alias stands for), never as another table's column of that
// name in another case.
std::string HeldViewText(const std::string& text, const std::vector<SchemaObject>& schema, char fold);

// One item of a query's select list: the expression as written and the
// name an AS (or a bare name after the expression) gives it ("" when none).
struct SelectItem {
    std::string expr, alias;
};

// The select list of a view's query: its first SELECT outside parentheses
// (after any WITH), up to its FROM. False when the text cannot be read.
bool ParseSelectList(const std::string& query, std::vector<SelectItem>* out);

// `expr` as one call NAME(ARG): the name in upper case and the argument as
// written (a leading DISTINCT left out); false when it is anything else.
bool WholeCall(const std::string& expr, std::string* name, std::string* arg);

// `expr` as a plain column reference (a name, or a qualified one): the
// column's name, unquoted; false when it is anything else.
bool ColumnReference(const std::string& expr, std::string* column);

// Whether `name` is one of the names (unquoted, in any case) the text
// holds: a table a view's query reads, say; false when it cannot be read.
bool NamesObject(const std::string& text, const std::string& name);

// The CONSTRAINT name of the primary key of the CREATE TABLE text `sql`
// (on its column or the table's own); "" when unnamed or unread.
std::string PrimaryKeyName(const std::string& sql);

}  // namespace vymmirror
