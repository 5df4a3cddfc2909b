/* sqlrt.h - the DB2 client runtime as the DB2 catalog drivers call it: the
 * entry points a precompiled program runs its static statements through,
 * the SQL communication area, the program identifier and the host-variable
 * list entries. C linkage; served by libvymdb2rt.so, which stands in for the
 * product's client runtime over a catalog fixture.
 *
 * A statement runs as sqlastrt, then for each host-variable list sqlaaloc and
 * (unless sqlcode is then 4959) sqlasetd, then sqlacall, then sqlastop. The
 * outcome is in the sqlca handed to sqlastrt. */
#ifndef VYM_SQLRT_H
#define VYM_SQLRT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The SQL communication area: one per statement. */
struct sqlca {
    char sqlcaid[8];      /* "SQLCA   " */
    int32_t sqlcabc;      /* sizeof(struct sqlca) */
    int32_t sqlcode;      /* 0 success, 100 no row, < 0 error, other > 0 warning */
    int16_t sqlerrml;     /* bytes of sqlerrmc in use */
    char sqlerrmc[70];    /* message tokens, separated by 0xFF */
    char sqlerrp[8];      /* the product and module that answered */
    int32_t sqlerrd[6];   /* sqlerrd[2]: rows of a singleton or fetch */
    char sqlwarn[11];     /* [0] 'W' when any is set; [1] 'W' a value was cut */
    char sqlstate[5];
};

/* The 40-byte identifier of a precompiled package, five 8-byte fields. */
struct sqla_program_id {
    char prcmp[8];        /* precompiler release information */
    char creator[8];      /* blank-padded authorization id */
    char pkgname[8];      /* blank-padded package name */
    char contoken[8];     /* consistency token of the bound package */
    char tstamp[8];       /* precompiler time stamp */
};

/* The runtime information record that goes with the program identifier. */
struct sqla_runtime_info {
    char id[8];           /* "SQLARTIN" */
    uint16_t wc_size;     /* 2 */
    uint16_t wc_type;     /* 0 */
    char unused[4];       /* four blanks */
};

/* One host variable of a list. */
struct sqla_setd_list {
    uint16_t sqltype;     /* SQL type; odd: with an indicator */
    uint32_t sqllen;      /* see the type codes */
    void* sqldata;        /* the host variable */
    int16_t* sqlind;      /* its 16-bit indicator (-1: null), or null */
};

/* Host-variable SQL types (one more: the same with an indicator). */
enum {
    SQLRT_VARCHAR = 448,  /* 16-bit length, then sqllen bytes */
    SQLRT_CHAR = 452,     /* sqllen bytes, blank-padded */
    SQLRT_CSTR = 460,     /* NUL-terminated; sqllen counts the terminator */
    SQLRT_FLOAT = 480,    /* sqllen 4 or 8 */
    SQLRT_INTEGER = 496,  /* 32-bit, sqllen 4 */
    SQLRT_SMALLINT = 500, /* 16-bit, sqllen 2 */
    SQLRT_BLOB = 404,     /* 32-bit length, then sqllen bytes */
    SQLRT_CLOB = 408      /* 32-bit length, then sqllen bytes */
};

/* Call types of sqlacall. */
enum {
    SQLRT_CLOSE = 20,
    SQLRT_SELECT_INTO = 24,
    SQLRT_FETCH = 25,
    SQLRT_OPEN = 26,
    SQLRT_SET_PACKAGE = 43
};

/* List ids of sqlaaloc, sqlasetd and sqlacall. */
enum { SQLRT_INPUT_LIST = 2, SQLRT_OUTPUT_LIST = 3 };

/* sqlcode after sqlaaloc: the list is set up already, sqlasetd is not needed. */
enum { SQLRT_LIST_IS_SET = 4959 };

/* Starts a statement of the package `pid` (a struct sqla_program_id); its
 * outcome goes to `ca` until sqlastop. */
int sqlastrt(void* pid, void* rtinfo, struct sqlca* ca);
/* Makes room for list `id` of `n` entries for statement `stmt`. */
int sqlaaloc(uint16_t id, uint16_t n, uint16_t stmt, void* reserved);
/* Sets `n` entries of list `id` from entry `start` on. */
int sqlasetd(uint16_t id, uint16_t start, uint16_t n, struct sqla_setd_list* entries, void* reserved);
/* Runs section `section` of the package as `callType`, with input list
 * `inId` (2 or 0) and output list `outId` (3 or 0). */
int sqlacall(uint16_t callType, uint16_t section, uint16_t inId, uint16_t outId, void* reserved);
/* Ends the statement. */
int sqlastop(void* reserved);
/* The message text of the error in `ca`, at most bufSize - 1 characters;
 * lineWidth 0: no line breaks. Answers the length written, < 0 on failure. */
int sqlaintp_api(char* buf, int16_t bufSize, int16_t lineWidth, const char* msgFile, struct sqlca* ca);
/* The text of a SQLSTATE (5 characters), likewise. */
int sqlogstt(char* buf, int16_t bufSize, int16_t lineWidth, const char* sqlstate);

#ifdef __cplusplus
}
#endif

#endif
