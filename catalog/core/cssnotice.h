// cssnotice.h - the notices a catalog driver leaves for its caller when it
// skips a catalog row that breaks the catalog's promises (a column number
// the table does not have, a row past the count its head announced) and
// answers without it. Traces tell whoever traces; a notice tells the caller,
// which takes the thread's notices after its operations (vym prints each on
// standard error). Every family words them alike:
// "<family>: <object>: <row> skipped: <why>".
#pragma once

#include "cssint.h"

#include <cstdio>
#include <cstring>
#include <string>

// The thread's notice area, or null where catalog services has no thread
// block (a notice is then dropped: it never fails the operation).
inline CSS_Notices* CssNoticeArea(ENV_ThrdDesc* td)
{
    auto* tb = td ? static_cast<CSS_ThrdBlk*>(td->pCssTb) : nullptr;
    return tb ? &tb->Notices : nullptr;
}

// Adds `text` to the thread's notices: a text already held is not added
// again (a row met by two reads of one answer); past the room it is counted.
inline void CssNotice(ENV_ThrdDesc* td, const std::string& text)
{
    CSS_Notices* n = CssNoticeArea(td);
    if (!n)
        return;
    for (int i = 0; i < n->Count; ++i)
        if (std::strncmp(n->Text[i], text.c_str(), CSS_NOTICE_LEN - 1) == 0)
            return;
    if (n->Count >= CSS_NOTICE_MAX) {
        ++n->Lost;
        return;
    }
    std::snprintf(n->Text[n->Count++], CSS_NOTICE_LEN, "%s", text.c_str());
}

// "<family>: <object>: <row> skipped: <why>".
inline void CssSkipNotice(ENV_ThrdDesc* td, const char* family, const std::string& object, const std::string& row,
                          const std::string& why)
{
    CssNotice(td, std::string(family) + ": " + object + ": " + row + " skipped: " + why);
}

// "table CREATOR.NAME" of a cached table.
inline std::string CssNoticeTable(const s_CSS_IntTbl* t)
{
    return std::string("table ") + t->pCID->pCIDName + "." + t->pTblName;
}

// Hands each notice of the thread to `each` in the order they came, then a
// count of those past the room, and empties the area.
template <class Each>
void CssTakeNotices(ENV_ThrdDesc* td, Each each)
{
    CSS_Notices* n = CssNoticeArea(td);
    if (!n)
        return;
    for (int i = 0; i < n->Count; ++i)
        each(static_cast<const char*>(n->Text[i]));
    if (n->Lost > 0)
        each((std::to_string(n->Lost) + " more rows skipped, not named").c_str());
    n->Count = 0;
    n->Lost = 0;
}
