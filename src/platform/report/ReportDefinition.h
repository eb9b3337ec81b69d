#pragma once
// A report definition: pages of bands holding text items, written in C++ beside the window
// that prints it.  Sizes are millimetres.
//
// Item texts are literal text with bracketed tokens, replaced when the band prints:
//   [FIELD]            a column of the band's data set (the master set, or the detail set
//                      in the detail bands)
//   [SET.FIELD]        a column of the named data set (current row of that set)
//   [NAME]             a declared report variable (answered by the window, or its template value)
//   [COUNT]            rows of the enclosing group (group footers) or of the report (summary)
//   [LINE]             the row's number within its innermost group (master band) or within
//                      its master row (detail band)
//   [Page] [TotalPages]   page number and page count of the current numbering run (a group
//                         that resets page numbers starts a new run)
//   [Page#] [TotalPages#] absolute page number and page count
// "[[" stands for a literal '['.  The literal parts of an item are written in its encoding.

#include "ReportText.h"

#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <optional>

namespace zvk::report {

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
};

enum FrameSide { NoFrame = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct TextItem {
    QRectF rect;                                   ///< within the band
    QString text;                                  ///< literal text with tokens
    TextEncoding encoding = TextEncoding::Unicode; ///< of the literal parts
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    int frame = NoFrame;                           ///< FrameSide flags
    bool wordWrap = true;
    /// Grows with its text, and reaches down to the bottom of a stretched band (so that the
    /// frames of one row line up).
    bool stretch = false;
};

struct Band {
    double height = 0;
    QList<TextItem> items;
    bool stretch = false;   ///< the band grows to the tallest of its stretching items
    bool isEmpty() const { return items.isEmpty() && height <= 0; }
};

struct GroupLevel {
    QString field;                  ///< the group breaks where this column's value changes
    Band header;
    Band footer;
    bool startNewPage = true;
    bool resetPageNumbers = true;
    QString outlineText;            ///< entry of the preview's outline (tokens allowed); empty: none
};

/// Rows of a second data set printed under each master row: the rows whose detailField
/// equals the master row's masterField, in the detail set's order.  Printed inline across the
/// master page's width; its header is repeated after a page break inside one master's rows.
struct DetailReport {
    QString dataSet;
    QString masterField;
    QString detailField;
    Band header;
    Band data;
    Band footer;
    QPageLayout::Orientation designOrientation = QPageLayout::Portrait;
};

struct ReportDefinition {
    QString name;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QMarginsF margins{10, 10, 10, 10};
    QString masterDataSet;

    Band title;                     ///< printed first, alone on its page when titleOnOwnPage
    bool titleOnOwnPage = true;
    Band pageHeader;                ///< not on the title page
    Band pageFooter;                ///< not on the title page
    QList<GroupLevel> groups;       ///< outermost first
    /// Gather the rows of one group together (groups in the order they first occur) so that
    /// an input ordered otherwise does not split a group into several.
    bool gatherGroups = true;
    Band masterData;
    std::optional<DetailReport> detail;
    Band summary;

    /// Declared variables with their template values, listed under one category.
    QMap<QString, QVariant> variables;
    QString variableCategory;

    /// A4 in the definition's orientation.
    QPageLayout pageLayout() const;
    /// Width between the left and right margins.
    double contentWidth() const;
};

/// One column of a table-like band pair: a heading cell and a value cell.
struct TableColumn {
    QString heading;
    QString value;                  ///< usually "[FIELD]"
    double weight = 1;              ///< share of the table's width
    TextEncoding headingEncoding = TextEncoding::Unicode;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    TextEncoding valueEncoding = TextEncoding::Unicode;
};

/// Adds framed heading cells to `header` (at headerTop, headerHeight tall) and framed,
/// stretching value cells to `data` (at its top, rowHeight tall), sharing `width` by weight.
void addTableColumns(Band &header, Band &data, const QList<TableColumn> &columns, double left,
                     double width, const ReportFont &headingFont, const ReportFont &valueFont,
                     double headerTop = 0, double headerHeight = 8, double rowHeight = 5);

} // namespace zvk::report
