#pragma once
// Date-time values of the embedded databases: text "yyyy-MM-dd HH:mm:ss.zzz" (local wall-clock
// time), so that equal instants compare equal as text and sort in time order.

#include <QString>
#include <QtGlobal>

namespace tsql::dt {

struct DateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

/// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(int y, int m, int d);
void civilFromDays(qint64 days, int &y, int &m, int &d);
bool isValidDate(int y, int m, int d);
int daysInMonth(int y, int m);

/// Milliseconds since 1970-01-01 00:00 (no zone) and back.
qint64 toMsecs(const DateTime &v);
DateTime fromMsecs(qint64 ms);

/// Exactly the stored form "yyyy-MM-dd HH:mm:ss.zzz" (23 bytes of UTF-8).
bool parseCanonical(const char *p, int n, DateTime &out);
/// The stored form and the shorter ISO forms: "yyyy-MM-dd", "yyyyMMdd",
/// "yyyy-MM-dd HH:mm[:ss[.f...]]" (also with 'T').
bool parseIso(QStringView text, DateTime &out);
/// Text in the given CONVERT style (0 = ISO forms or mm/dd/yyyy as SQL Server's us_english
/// default reads them; 101 mm/dd/yyyy, 103 dd/mm/yyyy, 104 dd.mm.yyyy, 111 yyyy/mm/dd, 112,
/// 120, 121, 126).
bool parseStyled(QStringView text, int style, DateTime &out);

/// Writes the stored form into out[0..22] (no terminator).
void formatCanonical(const DateTime &v, char *out);
QString canonicalText(const DateTime &v);
/// The text CONVERT(varchar, datetime, style) produces; empty when the style is unknown.
QString formatStyled(const DateTime &v, int style, bool *known = nullptr);

/// 'yyyy-mm-dd' and 'yyyy-mm-dd hh:mm[:ss[.fff]]' texts in the stored form; a null QString
/// when the text is not such a date.
QString normalizeDateText(QStringView text);

/// The current local wall-clock time.
DateTime now();

} // namespace tsql::dt
