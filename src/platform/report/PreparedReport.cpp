/*
 * Turns report fonts into glyphs and widths, breaks texts into lines, and paints, prints or
 * exports prepared pages with the same glyphs. FontTable keeps parallel per-font vectors filled
 * together by indexOf(). Simple characters are resolved through lazily filled 256-entry blocks in
 * each Face. Other text goes through QTextLayout, with the results cached per font. PreparedReport
 * paints each page from those shaped lines, hands whole pages to a paged device in render(), or
 * hands them to PdfWriter for PDF output, where a QSaveFile is replaced only on commit.
 */
#include "PreparedReport.h"

#include "PdfInfo.h"
#include "PdfWriter.h"
#include "TextGeometry.h"

#include <QBuffer>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>

#include <array>

namespace zvk::report {

namespace {
// Painting and measuring happen in 1/100 mm: fonts get integral pixel sizes fine enough for
// exact layout, and measurements do not depend on any device's resolution.
using geometry::kUnitsPerMm;
// Converts points to painting units: a point is 25.4/72 mm, about 0.3528 mm, so at 1/100 mm a 10
// pt font becomes 352.8 units, rounded to pixel size 353 in indexOf().
constexpr double kPointToUnits = 25.4 / 72.0 * kUnitsPerMm;
// Width of every frame line; paintPage() converts it to units.
constexpr double kFramePenMm = 0.2;
} // namespace

namespace {
// Characters drawn one glyph each, left to right, with no shaping: Latin, Greek, Cyrillic,
// Georgian and common punctuation, without combining marks, controls or special spaces.
bool isSimpleChar(char16_t c)
{
    // C0 controls, DEL and C1 controls are never simple.
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
        return false;
    // Everything else below U+0300 (Basic Latin, Latin-1, Latin Extended) is simple.
    if (c < 0x300) return true;
    if (c < 0x370) return false;                    // combining diacritics
    if (c < 0x483) return true;                     // Greek, Cyrillic
    if (c < 0x48a) return false;                    // Cyrillic combining marks
    if (c < 0x530) return true;
    if (c >= 0x10a0 && c < 0x1100) return true;     // Georgian
    if (c >= 0x1c90 && c < 0x1cc0) return true;     // Georgian capitals
    if (c >= 0x2d00 && c < 0x2d30) return true;     // Georgian small letters of old
    if (c >= 0x2010 && c < 0x2028) return true;     // dashes, quotes, bullets
    if (c >= 0x2030 && c < 0x205f) return true;
    if (c >= 0x20a0 && c < 0x20c0) return true;     // currency signs
    if (c >= 0x2100 && c < 0x2150) return true;     // letter-like symbols (numero sign)
    return false;
}
// Marks a slot not yet looked up; lookUpChar() rejects real glyph numbers at or above this value,
// so it cannot clash with a stored glyph.
constexpr quint16 kUnknownGlyph = 0xffff;
} // namespace

// Glyphs and advances of a font's own face, filled per block of 256 characters on first use.
struct FontTable::Face {
    QRawFont raw;
    struct Block {
        // A Block covers the 256 characters sharing a high byte, and is allocated on first use.
        quint16 glyph[256];   // kUnknownGlyph: not looked up yet; 0: needs shaping
        float advance[256];
    };
    // Indexed by the character's high byte, so 256 blocks cover the whole 16-bit range; mutable
    // because const look-ups fill it.
    mutable std::array<std::unique_ptr<Block>, 256> blocks;
};

FontTable::FontTable() = default;
FontTable::~FontTable() = default;
FontTable::FontTable(FontTable &&) noexcept = default;
FontTable &FontTable::operator=(FontTable &&) noexcept = default;

// An equal definition returns its existing index, so duplicates share one font. A new font is
// sized in painting units (at least 1 pixel), unhinted and unkerned. This way the sum of per-glyph
// design advances matches what is painted. Every per-font vector grows here together, keeping one
// index valid in all of them.
int FontTable::indexOf(const ReportFont &f)
{
    for (size_t i = 0; i < m_defs.size(); ++i) {
        const ReportFont &d = m_defs[i];
        if (d.family == f.family && d.pointSize == f.pointSize && d.bold == f.bold && d.italic == f.italic)
            return int(i);
    }
    QFont font(f.family);
    font.setPixelSize(qMax(1, qRound(f.pointSize * kPointToUnits)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    m_defs.push_back(f);
    m_fonts.push_back(font);
    m_metrics.push_back(std::make_unique<QFontMetricsF>(font));
    const QFontMetricsF &fm = *m_metrics.back();
    m_vmetrics.push_back({fm.ascent(), fm.height(), fm.lineSpacing(), fm.leading()});
    auto face = std::make_unique<Face>();
    face->raw = QRawFont::fromFont(font);
    m_faces.push_back(std::move(face));
    m_widths.emplace_back();
    m_shaped.emplace_back();
    return int(m_fonts.size() - 1);
}

const QRawFont &FontTable::rawFont(int index) const
{
    return face(index).raw;
}

// The common case (a character met before) inline; the look-up of a new one apart.
inline bool FontTable::simpleChar(const Face &f, char16_t c, quint32 *glyph, float *advance) const
{
    // Splits the character into block and slot: U+10D0 uses block 0x10, slot 0xD0.
    const Face::Block *block = f.blocks[c >> 8].get();
    const int i = c & 0xff;
    if (Q_LIKELY(block && block->glyph[i] != kUnknownGlyph)) {
        *glyph = block->glyph[i];
        *advance = block->advance[i];
        // A stored glyph 0 means the character needs shaping, so a cached answer can be false as
        // well.
        return *glyph != 0;
    }
    return lookUpChar(f, c, glyph, advance);
}

// The glyph is kept only when the character is simple, the face is valid and it maps to exactly
// one nonzero glyph below the sentinel. The advance then comes from design metrics. Any other
// outcome stores 0, so later calls answer false from the block without asking the font again.
bool FontTable::lookUpChar(const Face &f, char16_t c, quint32 *glyph, float *advance) const
{
    std::unique_ptr<Face::Block> &block = f.blocks[c >> 8];
    if (!block) {
        block = std::make_unique<Face::Block>();
        std::fill(std::begin(block->glyph), std::end(block->glyph), kUnknownGlyph);
    }
    const int i = c & 0xff;
    if (block->glyph[i] == kUnknownGlyph) {
        quint32 g = 0;
        int n = 1;
        const QChar qc(c);
        if (isSimpleChar(c) && f.raw.isValid() && f.raw.glyphIndexesForChars(&qc, 1, &g, &n) && n == 1 && g > 0
            && g < kUnknownGlyph) {
            QPointF adv;
            f.raw.advancesForGlyphIndexes(&g, &adv, 1, QRawFont::UseDesignMetrics);
            block->advance[i] = float(adv.x());
        } else {
            g = 0;
            block->advance[i] = 0;
        }
        block->glyph[i] = quint16(g);
    }
    *glyph = block->glyph[i];
    *advance = block->advance[i];
    return *glyph != 0;
}

bool FontTable::simpleGlyphs(int fontIndex, QStringView line, QList<quint32> &glyphs, double *width) const
{
    const Face &f = face(fontIndex);
    // Remembered so that a failure truncates back and leaves the caller's list as it was.
    const qsizetype start = glyphs.size();
    double w = 0;
    for (const QChar c : line) {
        quint32 g;
        float adv;
        if (!simpleChar(f, c.unicode(), &g, &adv)) {
            glyphs.resize(start);
            return false;
        }
        glyphs.append(g);
        w += adv;
    }
    *width = w;
    return true;
}

bool FontTable::simpleGlyphs(int fontIndex, QStringView line, quint16 *glyphs, double *width) const
{
    const Face &f = face(fontIndex);
    double w = 0;
    const char16_t *chars = line.utf16();
    for (qsizetype i = 0, n = line.size(); i < n; ++i) {
        quint32 g;
        float adv;
        // On false, entries before the failing character may already be written; the width is not
        // touched.
        if (!simpleChar(f, chars[i], &g, &adv))
            return false;
        glyphs[i] = quint16(g);
        w += adv;
    }
    *width = w;
    return true;
}

bool FontTable::simpleWidth(const Face &f, QStringView text, double *width) const
{
    double w = 0;
    for (const QChar c : text) {
        quint32 g;
        float adv;
        if (!simpleChar(f, c.unicode(), &g, &adv))
            return false;
        w += adv;
    }
    *width = w;
    return true;
}

QString FontTable::layoutLines(const QString &text, int fontIndex, double widthMm, bool wrap,
                               int *lineCount) const
{
    // Width in painting units, at least 1: 50 mm becomes 5000 units at 1/100 mm.
    const double width = qMax(1.0, widthMm * kUnitsPerMm);
    {
        // The common case in one pass: simple text on one line that fits.
        double w = 0;
        // Passes only when every character is simple and the line fits (or wrapping is off).
        if (simpleWidth(face(fontIndex), text, &w) && (!wrap || w <= width)) {
            *lineCount = 1;
            return text;
        }
    }
    // Text with shaped characters but no break is measured through lineWidth(), which may shape
    // it.
    const bool multi = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!multi && (!wrap || lineWidth(fontIndex, text) <= width)) {
        *lineCount = 1;
        return text;
    }
    // CRLF is folded first so that "a\r\nb" splits into two paragraphs, not three with an empty
    // one between.
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    QStringList lines;
    for (const QString &para : paragraphs) {
        // Paragraphs that fit are kept whole, empty ones included, so blank lines still count as
        // lines.
        if (!wrap || lineWidth(fontIndex, para) <= width) {
            lines.append(para);
            continue;
        }
        // Too-long paragraphs break at word boundaries, or anywhere when a word alone is wider
        // than the line. Trimming drops the spaces left at each break.
        QTextLayout layout(para, font(fontIndex));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            lines.append(para.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    *lineCount = int(lines.size());
    return lines.join(QLatin1Char('\n'));
}

// Fast path hands the caller's string back moved. Otherwise it falls through to the const
// overload, which repeats the simple check before full layout.
QString FontTable::layoutLines(QString &&text, int fontIndex, double widthMm, bool wrap, int *lineCount) const
{
    double w = 0;
    if (simpleWidth(face(fontIndex), text, &w) && (!wrap || w <= qMax(1.0, widthMm * kUnitsPerMm))) {
        *lineCount = 1;
        return std::move(text);
    }
    return layoutLines(std::as_const(text), fontIndex, widthMm, wrap, lineCount);
}

// Simple text is summed from the per-character table. Other text is shaped and its width cached
// per font; the cache is emptied wholesale once it passes 50000 entries.
double FontTable::lineWidth(int fontIndex, QStringView line) const
{
    double w = 0;
    if (simpleWidth(face(fontIndex), line, &w))
        return w;
    // Text that needs shaping: measured by Qt, remembered for repeated texts.
    QHash<QString, double> &cache = m_widths[size_t(fontIndex)];
    const QString key = line.toString();
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return it.value();
    if (cache.size() > 50000)
        cache.clear();
    const double measured = shaped(fontIndex, key).width;
    cache.insert(key, measured);
    return measured;
}

// The returned reference lives in the per-font cache, which is emptied past 4000 entries. It is
// therefore used before the next call for the same font can insert or clear.
const FontTable::Shaped &FontTable::shaped(int fontIndex, const QString &line) const
{
    QHash<QString, Shaped> &cache = m_shaped[size_t(fontIndex)];
    const auto it = cache.constFind(line);
    if (it != cache.cend())
        return it.value();
    if (cache.size() > 4000)
        cache.clear();
    Shaped s;
    QList<quint32> glyphs;
    double width = 0;
    // Simple lines become one run with glyph origins at the ascent and x growing by each advance.
    // For example, advances 200 and 150 give x = 0, 200, and width 350.
    if (simpleGlyphs(fontIndex, line, glyphs, &width)) {
        // One run of the font's own face, each glyph advancing by its width.
        const Face &f = face(fontIndex);
        s.ascent = vmetrics(fontIndex).ascent;
        s.width = width;
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        double x = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            positions.append(QPointF(x, s.ascent));
            quint32 g;
            float adv;
            // Re-reads the advance from the already filled block; the glyph list alone does not
            // carry it.
            simpleChar(f, line.at(i).unicode(), &g, &adv);
            x += adv;
        }
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        s.runs.append(run);
        return cache.insert(line, std::move(s)).value();
    }
    // Shaped text is laid out as a single line at position 0,0, so its runs share the top-left
    // origin of the simple case.
    QTextLayout layout(line, font(fontIndex));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine tl = layout.createLine();
    if (tl.isValid()) {
        tl.setLineWidth(1e7);   // one unbroken line (the text was broken into lines before)
        tl.setPosition(QPointF(0, 0));
        s.width = tl.naturalTextWidth();
        s.ascent = tl.ascent();
    }
    layout.endLayout();
    s.runs = layout.glyphRuns();
    return cache.insert(line, std::move(s)).value();
}

// n lines take n heights plus n-1 leadings: height 400, leading 20 and 3 lines give 1240 units,
// that is 12.4 mm.
double FontTable::linesHeight(int fontIndex, int lines) const
{
    const VMetrics &m = vmetrics(fontIndex);
    return (m.height + m.leading * (lines - 1) + m.height * (lines - 1)) / kUnitsPerMm;
}

QSizeF PreparedReport::pageSizeMm(int page) const
{
    return pages.at(size_t(page)).layout.fullRect(QPageLayout::Millimeter).size();
}

void PreparedReport::paintPage(QPainter &p, int page, double pixelsPerMm) const
{
    const PreparedPage &pg = pages.at(size_t(page));
    p.save();
    // After this scale one painter unit is 1/100 mm whatever the device resolution.
    p.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    QPen pen(Qt::black);
    pen.setWidthF(kFramePenMm * kUnitsPerMm);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Whole frames go out in one call per page: far cheaper on PDF and printer devices.
    QList<QRectF> frames;
    frames.reserve(pg.texts.size());
    // Texts with all four sides framed are batched into one drawRects() call; partial frames draw
    // only their set sides.
    for (const PreparedText &t : pg.texts) {
        const QRectF r = geometry::unitsRect(t.rect);
        if (t.frame == FrameAll) {
            frames.append(r);
        } else if (t.frame) {
            if (t.frame & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
            if (t.frame & FrameTop) p.drawLine(r.topLeft(), r.topRight());
            if (t.frame & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
            if (t.frame & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (t.text.isEmpty())
            continue;
        // forEachLine() gives baselines, while shaped runs have their origin at the line's top,
        // hence baseline minus ascent.
        geometry::forEachLine(t, r, fonts.vmetrics(t.font), [&](QStringView line, double baseline) {
            const FontTable::Shaped &sh = fonts.shaped(t.font, line.toString());
            const double x = geometry::lineX(t, r, sh.width);
            for (const QGlyphRun &run : sh.runs)
                p.drawGlyphRun(QPointF(x, baseline - sh.ascent), run);
        });
    }
    if (!frames.isEmpty())
        p.drawRects(frames.constData(), int(frames.size()));
    p.restore();
}

// No pages means success without opening a painter. A negative or too large `to` becomes the last
// page, and `from` is clamped into [0, to]. From 5 to -1 on 3 pages prints page 2 only.
bool PreparedReport::render(QPagedPaintDevice &device, int from, int to) const
{
    if (pages.empty())
        return true;
    if (to < 0 || to >= pageCount())
        to = pageCount() - 1;
    from = qBound(0, from, to);
    auto layoutFor = [](const QPageLayout &l) {
        QPageLayout full = l;
        full.setMinimumMargins(QMarginsF());
        full.setMargins(QMarginsF());
        return full;
    };
    // The first page's layout is set before begin(), later ones before each newPage(), always with
    // zero margins so the painter origin is the paper corner.
    device.setPageLayout(layoutFor(pages[size_t(from)].layout));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            device.setPageLayout(layoutFor(pages[size_t(i)].layout));
            if (!device.newPage())
                return false;
        }
        // Read per page, since a page-layout change may alter the device's resolution.
        const double pxPerMm = device.logicalDpiX() / 25.4;
        paintPage(painter, i, pxPerMm);
    }
    return painter.end();
}

bool PreparedReport::print(QPrinter &printer) const
{
    printer.setFullPage(true);
    int from = 0, to = -1;
    // The dialog's page numbers are 1-based; a zero toPage means through the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && !pages.empty()) {
        // Printing to a PDF file: the report's own writer, many times faster than the printer's.
        if (to < 0 || to >= pageCount())
            to = pageCount() - 1;
        from = qBound(0, from, to);
        // Returning early without commit() leaves any existing file unchanged.
        QSaveFile file(printer.outputFileName());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        PdfWriter writer(&file, {printer.docName(), QString(), QString(), printer.creator()});
        for (int i = from; i <= to; ++i)
            if (!writer.addPage(pages[size_t(i)], fonts))
                return false;
        return writer.finish() && file.commit();
    }
    return render(printer, from, to);
}

// Adding stops at the first failing page, but finish() still runs and alone decides the result and
// the reason.
bool PreparedReport::writePdf(QIODevice &out, const PdfSettings &settings, QString *error) const
{
    PdfWriter writer(&out, settings);
    for (const PreparedPage &page : pages)
        if (!writer.addPage(page, fonts))
            break;
    if (writer.finish())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

QByteArray PreparedReport::pdfBytes(const PdfSettings &settings) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed write yields an empty array rather than a partial document.
    return writePdf(buffer, settings) ? bytes : QByteArray();
}

bool PreparedReport::exportPdf(const QString &fileName, const PdfSettings &settings, QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString why;
    // The writer's reason is preferred; a failed commit has none, so the file's error is reported
    // instead.
    if (!writePdf(file, settings, &why) || !file.commit()) {
        if (error)
            *error = why.isEmpty() ? file.errorString() : why;
        return false;
    }
    return true;
}

// An empty needle finds nothing. Each text item gives at most one hit however often the needle
// occurs. Line breaks become blanks so a phrase split by wrapping still matches.
QList<FindHit> PreparedReport::findAll(const QString &needle, Qt::CaseSensitivity cs) const
{
    QList<FindHit> hits;
    if (needle.isEmpty())
        return hits;
    for (int pi = 0; pi < pageCount(); ++pi) {
        const PreparedPage &pg = pages[size_t(pi)];
        for (int ti = 0; ti < pg.texts.size(); ++ti) {
            const QString &text = pg.texts.at(ti).text;
            if (text.isEmpty())
                continue;
            const bool found = text.contains(QLatin1Char('\n'))
                ? QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(needle, cs)
                : text.contains(needle, cs);
            if (found)
                hits.append({pi, ti, pg.texts.at(ti).rect});
        }
    }
    return hits;
}

// Only non-empty texts are listed, each flattened to one line so every output line is one text
// item.
QString PreparedReport::pageText(int page) const
{
    QStringList out;
    for (const PreparedText &t : pages.at(size_t(page)).texts)
        if (!t.text.isEmpty())
            out.append(QString(t.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return out.join(QLatin1Char('\n'));
}

} // namespace zvk::report
