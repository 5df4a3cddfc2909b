// cssdrvtx.h - the text area a catalog driver hands a view, trigger or
// routine text over in (MemAlloc, pool 0; the caller frees it with the size
// handed over with it). It is taken at the size the member expects and
// grows in steps of `Unit` bytes when what is added would leave no room for
// the terminating zero, which always follows the text: a text that has
// become longer since its size was cached never passes its area.
//
// NB: the drivers compile this in; it calls the environment only through
// the vectors bound to the library.
#pragma once

#include "envcgref.h"

#include <climits>
#include <cstdint>
#include <cstring>

struct CssTextArea {
    int32_t Unit;                // growth step in bytes
    char* Text = nullptr;
    int32_t Cap = 0;             // bytes of the area, the size it is freed with
    int32_t Used = 0;            // bytes of text before the terminating zero
    bool Blank = false;          // every byte past the terminator reads as a blank

    // An empty text in `cap` bytes: false when they cannot be had (or `cap`
    // is below 1).
    bool Reserve(int32_t cap)
    {
        Text = cap > 0 ? static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(cap), 0)) : nullptr;
        Cap = Text ? cap : 0;
        Used = 0;
        if (Text)
            Clear(0);
        return Text != nullptr;
    }
    // Appends `len` bytes of `p` made up to `takes` with blanks: false when
    // the area cannot grow to hold them (the text is then as it was).
    bool Add(const char* p, int32_t len, int32_t takes)
    {
        if (len < 0 || takes < len || !Room(takes))
            return false;
        std::memset(Text + Used, ' ', static_cast<size_t>(takes));
        if (len)
            std::memcpy(Text + Used, p, static_cast<size_t>(len));
        Used += takes;
        Text[Used] = '\0';
        return true;
    }
    bool Add(const char* p, int32_t len) { return Add(p, len, len); }
    // Moves the text into a block of exactly its length and terminator, the
    // size the caller then frees it with: false when that cannot be had.
    bool Fit() { return Cap == Used + 1 || Move(Used + 1); }
    void Release()
    {
        if (Text)
            memgfloc()->MemFree(Text, static_cast<uint32_t>(Cap), 0);
        Text = nullptr;
        Cap = Used = 0;
    }

private:
    // Room for `more` bytes and the terminator, whole steps added to the size.
    bool Room(int32_t more)
    {
        const int64_t need = int64_t{Used} + more + 1;
        if (need <= Cap)
            return true;
        if (Unit < 1)
            return false;
        const int64_t cap = Cap + (need - Cap + Unit - 1) / Unit * Unit;
        return cap <= INT32_MAX && Move(static_cast<int32_t>(cap));
    }
    // The text and its terminator moved into a new area of `cap` bytes.
    bool Move(int32_t cap)
    {
        auto* area = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(cap), 0));
        if (!area)
            return false;
        if (Used)
            std::memcpy(area, Text, static_cast<size_t>(Used));
        if (Text)
            memgfloc()->MemFree(Text, static_cast<uint32_t>(Cap), 0);
        Text = area;
        Cap = cap;
        Clear(Used);
        return true;
    }
    // The terminator at `from`, and blanks after it where the area wants them.
    void Clear(int32_t from)
    {
        Text[from] = '\0';
        if (Blank && Cap > from + 1)
            std::memset(Text + from + 1, ' ', static_cast<size_t>(Cap - from - 1));
    }
};
