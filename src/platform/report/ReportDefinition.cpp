/*
 * Derives a definition's page geometry from A4 and its margins, and lays table columns out as
 * heading cells and value cells side by side across two bands.
 */
#include "ReportDefinition.h"

#include <QPageSize>

namespace zvk::report {

QPageLayout ReportDefinition::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, margins, QPageLayout::Millimeter);
}

double ReportDefinition::contentWidth() const
{
    // Paper width minus side margins: landscape A4 is 297 mm wide, so the default margins of 10
    // leave 277.
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return paper.width() - margins.left() - margins.right();
}

void addTableColumns(Band &header, Band &data, const QList<TableColumn> &columns, double left,
                     double width, const ReportFont &headingFont, const ReportFont &valueFont,
                     double headerTop, double headerHeight, double rowHeight)
{
    double total = 0;
    for (const TableColumn &c : columns)
        total += c.weight;
    // A total of zero or less would divide by zero or give negative widths, so no cells are added.
    if (total <= 0)
        return;
    double x = left;
    for (const TableColumn &c : columns) {
        // Weights 1, 2, 1 over 200 mm give 50, 100, 50.
        const double w = width * c.weight / total;
        TextItem h;
        h.rect = QRectF(x, headerTop, w, headerHeight);
        h.text = c.heading;
        h.encoding = c.headingEncoding;
        h.font = headingFont;
        h.align = Qt::AlignHCenter | Qt::AlignVCenter;
        h.frame = FrameAll;
        header.items.append(h);

        TextItem v;
        v.rect = QRectF(x, 0, w, rowHeight);
        v.text = c.value;
        v.encoding = c.valueEncoding;
        v.font = valueFont;
        v.align = c.align;
        v.frame = FrameAll;
        v.stretch = true;
        data.items.append(v);
        x += w;
    }
    // Bands only grow, so a band already taller keeps its height.
    header.height = qMax(header.height, headerTop + headerHeight);
    data.height = qMax(data.height, rowHeight);
    data.stretch = true;
}

} // namespace zvk::report
