#include "PreparedReport.h"

#include "PdfInfo.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>

namespace zvk::report {

namespace {
// Painting and measuring happen in 1/100 mm: fonts get integral pixel sizes fine enough for
// exact layout, and measurements do not depend on any device's resolution.
constexpr double kUnitsPerMm = 100.0;
constexpr double kPointToUnits = 25.4 / 72.0 * kUnitsPerMm;
constexpr double kFramePenMm = 0.2;
} // namespace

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
    m_widths.emplace_back();
    m_shaped.emplace_back();
    return int(m_fonts.size() - 1);
}

QString FontTable::layoutLines(const QString &text, int fontIndex, double widthMm, bool wrap,
                               int *lineCount) const
{
    const QFontMetricsF &fm = metrics(fontIndex);
    const double width = qMax(1.0, widthMm * kUnitsPerMm);
    const bool multi = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!multi && (!wrap || lineWidth(fontIndex, text) <= width)) {
        *lineCount = 1;
        return text;
    }
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    QStringList lines;
    for (const QString &para : paragraphs) {
        if (!wrap || fm.horizontalAdvance(para) <= width) {
            lines.append(para);
            continue;
        }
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

double FontTable::lineWidth(int fontIndex, const QString &line) const
{
    QHash<QString, double> &cache = m_widths[size_t(fontIndex)];
    const auto it = cache.constFind(line);
    if (it != cache.cend())
        return it.value();
    if (cache.size() > 50000)
        cache.clear();
    const double w = metrics(fontIndex).horizontalAdvance(line);
    cache.insert(line, w);
    return w;
}

const FontTable::Shaped &FontTable::shaped(int fontIndex, const QString &line) const
{
    QHash<QString, Shaped> &cache = m_shaped[size_t(fontIndex)];
    const auto it = cache.constFind(line);
    if (it != cache.cend())
        return it.value();
    if (cache.size() > 4000)
        cache.clear();
    Shaped s;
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

double FontTable::linesHeight(int fontIndex, int lines) const
{
    const QFontMetricsF &fm = metrics(fontIndex);
    return (fm.height() + fm.leading() * (lines - 1) + fm.height() * (lines - 1)) / kUnitsPerMm;
}

QSizeF PreparedReport::pageSizeMm(int page) const
{
    return pages.at(size_t(page)).layout.fullRect(QPageLayout::Millimeter).size();
}

void PreparedReport::paintPage(QPainter &p, int page, double pixelsPerMm) const
{
    const PreparedPage &pg = pages.at(size_t(page));
    p.save();
    p.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    QPen pen(Qt::black);
    pen.setWidthF(kFramePenMm * kUnitsPerMm);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    int currentFont = -1;
    // Whole frames go out in one call per page: far cheaper on PDF and printer devices.
    QList<QRectF> frames;
    frames.reserve(pg.texts.size());
    for (const PreparedText &t : pg.texts) {
        const QRectF r(t.rect.x() * kUnitsPerMm, t.rect.y() * kUnitsPerMm, t.rect.width() * kUnitsPerMm,
                       t.rect.height() * kUnitsPerMm);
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
        currentFont = t.font;
        const QFontMetricsF &fm = fonts.metrics(currentFont);
        const double padX = kPadX * kUnitsPerMm;
        const double padY = kPadY * kUnitsPerMm;
        const double lineStep = fm.lineSpacing();
        const int nLines = int(t.text.count(QLatin1Char('\n'))) + 1;
        const double textHeight = fm.height() + lineStep * (nLines - 1);
        double y = r.top() + padY;
        if (t.align & Qt::AlignVCenter)
            y = r.top() + (r.height() - textHeight) / 2;
        else if (t.align & Qt::AlignBottom)
            y = r.bottom() - padY - textHeight;
        y += fm.ascent();
        qsizetype start = 0;
        for (int i = 0; i < nLines; ++i) {
            qsizetype end = t.text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = t.text.size();
            const QString line = t.text.mid(start, end - start);
            start = end + 1;
            if (!line.isEmpty()) {
                const FontTable::Shaped &sh = fonts.shaped(currentFont, line);
                double x = r.left() + padX;
                if (t.align & Qt::AlignRight)
                    x = r.right() - padX - sh.width;
                else if (t.align & Qt::AlignHCenter)
                    x = r.left() + (r.width() - sh.width) / 2;
                for (const QGlyphRun &run : sh.runs)
                    p.drawGlyphRun(QPointF(x, y - sh.ascent), run);
            }
            y += lineStep;
        }
    }
    if (!frames.isEmpty())
        p.drawRects(frames.constData(), int(frames.size()));
    p.restore();
}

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
        const double pxPerMm = device.logicalDpiX() / 25.4;
        paintPage(painter, i, pxPerMm);
    }
    return painter.end();
}

bool PreparedReport::print(QPrinter &printer) const
{
    printer.setFullPage(true);
    int from = 0, to = -1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    }
    return render(printer, from, to);
}

QByteArray PreparedReport::pdfBytes(const PdfSettings &settings) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(settings.title);
        writer.setCreator(settings.creator);
        if (pages.empty()) {
            // A document needs one page; an empty report gives one blank A4 page.
            QPainter p(&writer);
        } else if (!render(writer)) {
            return QByteArray();
        }
    }
    return withDocumentInfo(bytes, settings);
}

bool PreparedReport::exportPdf(const QString &fileName, const PdfSettings &settings, QString *error) const
{
    const QByteArray bytes = pdfBytes(settings);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The PDF document could not be written.");
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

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

QString PreparedReport::pageText(int page) const
{
    QStringList out;
    for (const PreparedText &t : pages.at(size_t(page)).texts)
        if (!t.text.isEmpty())
            out.append(QString(t.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return out.join(QLatin1Char('\n'));
}

} // namespace zvk::report
