// csskeytx.h - the key column texts of the DB2 UDB 5.20 catalog, read in
// place: an index's "+DEPTNO-SALARY+EMPNO" (groups 4 and 20) and a
// referential constraint's lists of names in 20-character slots (group 8).
// Nothing here reads or writes past the text or the room it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// One key column of an index's key text: its name (terminated) and its
// ordering letter, 'A' for '+' and 'D' for '-'.
struct Db2KeyCol {
    char Name[65];
    char Ordering;
};

// What a key text holds beyond what a reader can store.
constexpr int32_t DB2_KEY_NAME_TOO_LONG = -1;   // a name of more than 64 characters

// Splits the key text (at most `size` bytes, ended by its terminator or
// `size`) into `cols`, at most `room` of them: from the first character,
// while it is '+' or '-', the sign gives the ordering and the name runs to
// the next sign or the end. A name may hold a sign itself ("COST-CENTER"):
// where the longest of the table's column names `tableCols` (`numCols` of
// them; none when unknown) stands whole after the sign, followed by a sign
// or the end, that column is the name. The parse ends at the first character
// that is neither sign. Answers the number of names the text holds (those
// past `room` counted, not stored), or DB2_KEY_NAME_TOO_LONG when one of them
// has more than 64 characters (what was stored before it stays).
int32_t Db2SplitKeyText(const char* text, size_t size, Db2KeyCol* cols, int32_t room,
                        const char* const* tableCols = nullptr, int32_t numCols = 0);

// Characters of one slot of a constraint's key column list, and of the name
// it can hold.
constexpr size_t DB2_SLOT_WIDTH = 20;
constexpr size_t DB2_SLOT_NAME = 18;

// Name `k` (from 0) of a slot list (at most `size` bytes, ended by its
// terminator or `size`): after the list's leading blanks, the 18 characters
// at 20 x k with trailing blanks cut, into `out` (at least 19 bytes),
// terminated. A slot past the list's end gives an empty name, a slot the
// list ends within the characters up to its end.
void Db2SlotName(const char* list, size_t size, int32_t k, char* out);
