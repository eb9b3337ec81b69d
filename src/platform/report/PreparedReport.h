#pragma once
// A prepared report: finished pages of positioned texts and frames, ready to be painted on any
// device (preview, printer, PDF).  Coordinates are millimetres from the paper's top-left corner.

#include "ReportDefinition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QPrinter;
class QPagedPaintDevice;

namespace zvk::report {

/// Padding between a text item's frame and its text.
inline constexpr double kPadX = 0.5;
inline constexpr double kPadY = 0.3;

/// Fonts of one report, each made once, sized for painting in 1/100 mm units.
///
/// Text in the common alphabets (Latin, Georgian, Cyrillic, Greek, punctuation) needs no
/// shaping: each character is one glyph of the report's font and lines are measured and
/// painted from a per-character table filled on first use.  Other text (combining marks,
/// right-to-left scripts, characters the font lacks) goes through Qt's full text layout.
/// The preview, the printer and the PDF writer all take their glyphs from here, so they
/// show the same glyphs at the same places.
class FontTable {
public:
    FontTable();
    ~FontTable();
    FontTable(FontTable &&) noexcept;
    FontTable &operator=(FontTable &&) noexcept;

    int indexOf(const ReportFont &font);
    const QFont &font(int index) const { return m_fonts[size_t(index)]; }
    const QFontMetricsF &metrics(int index) const { return *m_metrics[size_t(index)]; }
    int count() const { return int(m_fonts.size()); }
    /// The definition a font was made from.
    const ReportFont &definition(int index) const { return m_defs[size_t(index)]; }
    /// The font's own face (the one that draws simple text).
    const QRawFont &rawFont(int index) const;

    /// Vertical metrics in painting units, read once per font.
    struct VMetrics {
        double ascent = 0;
        double height = 0;
        double lineSpacing = 0;
        double leading = 0;
    };
    const VMetrics &vmetrics(int index) const { return m_vmetrics[size_t(index)]; }

    /// Breaks text into the lines that fit `widthMm` (wrapping at word boundaries when
    /// wrap is set; hard line breaks always); lines joined by '\n'.
    QString layoutLines(const QString &text, int fontIndex, double widthMm, bool wrap, int *lineCount) const;
    /// The same for a text the caller gives up: returned as it is when it is one line that fits
    /// (the common case, without touching its reference count).
    QString layoutLines(QString &&text, int fontIndex, double widthMm, bool wrap, int *lineCount) const;
    /// Height of n lines of the font, in mm.
    double linesHeight(int fontIndex, int lines) const;
    /// Width of a single line in painting units (1/100 mm).
    double lineWidth(int fontIndex, QStringView line) const;

    /// Glyphs of a line of simple text in the font's own face, each advancing by its width;
    /// false (and nothing appended) when the line needs full shaping.
    bool simpleGlyphs(int fontIndex, QStringView line, QList<quint32> &glyphs, double *width) const;
    /// The same into `glyphs`, which has room for line.size() numbers (glyph numbers of simple
    /// text fit in 16 bits).
    bool simpleGlyphs(int fontIndex, QStringView line, quint16 *glyphs, double *width) const;
    /// A line shaped for painting: its glyph runs (origin at the line's top-left) and
    /// its width and ascent, in painting units.
    struct Shaped {
        QList<QGlyphRun> runs;
        double width = 0;
        double ascent = 0;
    };
    /// Shapes a line, remembering recent results: headings and common values repeat on every
    /// page.
    const Shaped &shaped(int fontIndex, const QString &line) const;

private:
    struct Face;
    const Face &face(int index) const { return *m_faces[size_t(index)]; }
    /// Glyph and advance of a simple character; false when the character needs shaping.
    bool simpleChar(const Face &f, char16_t c, quint32 *glyph, float *advance) const;
    /// simpleChar() for a character not met before in the face: looks it up and keeps it.
    bool lookUpChar(const Face &f, char16_t c, quint32 *glyph, float *advance) const;
    /// The width of a text made of simple characters only; false (width untouched) otherwise.
    bool simpleWidth(const Face &f, QStringView text, double *width) const;

    std::vector<ReportFont> m_defs;
    std::vector<QFont> m_fonts;
    std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;
    std::vector<VMetrics> m_vmetrics;
    std::vector<std::unique_ptr<Face>> m_faces;
    mutable std::vector<QHash<QString, double>> m_widths;
    mutable std::vector<QHash<QString, Shaped>> m_shaped;
};

struct PreparedText {
    QRectF rect;
    QString text;             ///< laid-out lines joined by '\n'
    quint16 font = 0;
    quint8 frame = NoFrame;
    quint8 deferred = 0;      ///< holds page-number markers until the page count is known
    quint16 align = Qt::AlignLeft | Qt::AlignTop;
    /// The printing of a band this text belongs to: the band's number (kBandId bits),
    /// kStampStart on the first text of each printing, kStampWhole when the band prints the
    /// same each time (a heading).  Writers may draw a repeated drawing once and reuse it.
    quint16 stamp = 0;
    static constexpr quint16 kStampStart = 0x8000;
    static constexpr quint16 kStampWhole = 0x4000;
    static constexpr quint16 kBandId = 0x3fff;
};

} // namespace zvk::report

// Moved in memory as bytes when a list of them grows or shifts (its members all allow it).
Q_DECLARE_TYPEINFO(zvk::report::PreparedText, Q_RELOCATABLE_TYPE);

namespace zvk::report {

struct PreparedPage {
    QPageLayout layout;       ///< paper size and orientation of this page
    QList<PreparedText> texts;
    int run = 0;              ///< numbering run (a group resetting page numbers starts one)
    int numberInRun = 1;
};

/// One entry of the preview's outline (group headers), in print order.
struct OutlineEntry {
    QString text;
    int level = 0;
    int page = 0;
    double y = 0;
};

struct FindHit {
    int page = -1;
    int textIndex = -1;
    QRectF rect;
};

/// Document information written into an exported PDF.
struct PdfSettings {
    QString title;
    QString author;
    QString subject;
    QString creator;
};

class PreparedReport {
public:
    QString name;
    std::vector<PreparedPage> pages;
    QList<OutlineEntry> outline;
    FontTable fonts;

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSizeMm(int page) const;

    /// Paints one page with the painter's origin at the paper's top-left corner and
    /// `pixelsPerMm` device units per millimetre.  White paper is not painted.
    void paintPage(QPainter &painter, int page, double pixelsPerMm) const;

    /// Writes the pages [from, to] (0-based, inclusive; -1 = all) to a paged device whose
    /// painter origin is the paper corner (full page).  Returns false on a device failure.
    bool render(QPagedPaintDevice &device, int from = 0, int to = -1) const;
    /// Prints through the printer as set up (page range of its dialog honoured); a printer
    /// set to write a PDF file gets the document of writePdf().
    bool print(QPrinter &printer) const;
    /// Writes a PDF file with the given document information; the file is replaced only
    /// when the whole document was written.
    bool exportPdf(const QString &fileName, const PdfSettings &settings, QString *error = nullptr) const;
    /// Writes the PDF document to an open device; false (with the reason) on a write failure.
    bool writePdf(QIODevice &out, const PdfSettings &settings, QString *error = nullptr) const;
    /// The PDF document in memory.
    QByteArray pdfBytes(const PdfSettings &settings) const;

    /// Texts containing `needle` (line breaks count as blanks), in page order.
    QList<FindHit> findAll(const QString &needle, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    /// The texts of a page in print order, one per line (for checks and searching).
    QString pageText(int page) const;
};

} // namespace zvk::report
