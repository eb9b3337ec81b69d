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
    const QStringView text(t.text);
    // Most texts are one line: a fast search decides, counting only past the first break.
    int nLines = 1;
    for (qsizetype at = text.indexOf(QLatin1Char('\n')); at >= 0 && at < text.size(); ++at)
        nLines += text[at] == QLatin1Char('\n');
    const double textHeight = m.height + m.lineSpacing * (nLines - 1);
    double y = r.top() + padY;
    if (t.align & Qt::AlignVCenter)
        y = r.top() + (r.height() - textHeight) / 2;
    else if (t.align & Qt::AlignBottom)
        y = r.bottom() - padY - textHeight;
    y += m.ascent;
    qsizetype start = 0;
    for (int i = 0; i < nLines; ++i) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (end > start)
            f(text.mid(start, end - start), y);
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
