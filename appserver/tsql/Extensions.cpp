#include "Engine.h"

#include <sqlite3.h>

namespace tsql {

namespace {

inline unsigned char foldAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Compares two UTF-8 texts byte by byte with ASCII case folding; trailing blanks do not count.
int collateTsql(void *, int n1, const void *p1, int n2, const void *p2)
{
    auto a = static_cast<const unsigned char *>(p1);
    auto b = static_cast<const unsigned char *>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        const unsigned char ca = foldAscii(a[i]), cb = foldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

} // namespace

void registerSqliteExtensions(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, collateTsql, nullptr);
}

} // namespace tsql
