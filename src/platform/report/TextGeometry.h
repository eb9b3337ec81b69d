#pragma once
// Where the lines of a prepared text are drawn, in painting units (1/100 mm): one rule for
// the screen, the printer and the PDF writer, so that all three put each line at the same
// place.

#include "PreparedReport.h"

#include <QStringView>

namespace zvk::report::geometry {

inline constexpr double kUnitsPerMm = 100.0;

/// The text's box in painting units.
inline QRectF unitsRect(const QRectF &mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

/// Calls f(line, baselineY) for each line of the text (lines joined by '\n'), top to bottom;
/// empty lines are skipped but take their place.
template <class F>
void forEachLine(const PreparedText &t, const QRectF &r, const FontTable::VMetrics &m, F &&f)
{
    const double padY = kPadY * kUnitsPerMm;
    // Most texts are short and one line: a plain scan (cheaper than a library search per
    // line) finds the first break, and lines are counted only past it.
    const char16_t *chars = QStringView(t.text).utf16();
    const qsizetype size = t.text.size();
    qsizetype firstBreak = 0;
    while (firstBreak < size && chars[firstBreak] != u'\n')
        ++firstBreak;
    int nLines = 1;
    for (qsizetype at = firstBreak; at < size; ++at)
        nLines += chars[at] == u'\n';
    const double textHeight = m.height + m.lineSpacing * (nLines - 1);
    double y = r.top() + padY;
    if (t.align & Qt::AlignVCenter)
        y = r.top() + (r.height() - textHeight) / 2;
    else if (t.align & Qt::AlignBottom)
        y = r.bottom() - padY - textHeight;
    y += m.ascent;
    qsizetype start = 0, end = firstBreak;
    for (int i = 0; i < nLines; ++i) {
        if (i > 0) {
            end = start;
            while (end < size && chars[end] != u'\n')
                ++end;
        }
        if (end > start)
            f(QStringView(chars + start, end - start), y);
        start = end + 1;
        y += m.lineSpacing;
    }
}

/// Left end of a line of the given width within the box, by the text's alignment.
inline double lineX(const PreparedText &t, const QRectF &r, double width)
{
    const double padX = kPadX * kUnitsPerMm;
    if (t.align & Qt::AlignRight)
        return r.right() - padX - width;
    if (t.align & Qt::AlignHCenter)
        return r.left() + (r.width() - width) / 2;
    return r.left() + padX;
}

} // namespace zvk::report::geometry
