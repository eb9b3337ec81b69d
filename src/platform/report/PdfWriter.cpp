#include "PdfWriter.h"

#include "PdfInfo.h"
#include "TextGeometry.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QPageSize>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace zvk::report {

namespace {

constexpr double kPointsPerUnit = 72.0 / 2540.0;   // painting units are 1/100 mm
constexpr double kFramePenUnits = 20;               // 0.2 mm, as on the screen
// Fast compression: the page contents are large and repetitive; a higher level costs several
// times the time for a few per cent.
constexpr int kCompression = 1;

// Appends a number with at most one decimal (painting units are 1/100 mm, so a tenth is far
// below what any device shows).
void appendNumber(QByteArray &out, double v)
{
    const long long tenths = std::llround(v * 10);
    char buf[32];
    char *p = buf;
    long long whole = tenths / 10;
    int frac = int(tenths % 10);
    if (tenths < 0) {
        *p++ = '-';
        whole = -whole;
        frac = -frac;
    }
    p = std::to_chars(p, buf + sizeof buf, whole).ptr;
    if (frac) {
        *p++ = '.';
        *p++ = char('0' + frac);
    }
    *p++ = ' ';
    out.append(buf, p - buf);
}

void appendInt(QByteArray &out, long long v)
{
    char buf[24];
    char *p = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, p - buf);
}

QByteArray fixed(double v, int decimals = 4)
{
    return QByteArray::number(v, 'f', decimals);
}

// A glyph as two bytes of a literal string (the code of an Identity-H font).
void appendGlyph(QByteArray &out, quint32 g)
{
    for (const char b : {char((g >> 8) & 0xff), char(g & 0xff)}) {
        switch (b) {
        case '(': out.append("\\(", 2); break;
        case ')': out.append("\\)", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\n': out.append("\\n", 2); break;
        default: out.append(b);
        }
    }
}

QByteArray hex4(quint32 v)
{
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

quint16 u16(const QByteArray &t, int off)
{
    return off + 2 <= t.size() ? qFromBigEndian<quint16>(t.constData() + off) : 0;
}
qint16 s16(const QByteArray &t, int off)
{
    return qint16(u16(t, off));
}
quint32 u32(const QByteArray &t, int off)
{
    return off + 4 <= t.size() ? qFromBigEndian<quint32>(t.constData() + off) : 0;
}
void put16(QByteArray &t, int off, quint16 v)
{
    qToBigEndian<quint16>(v, t.data() + off);
}
void put32(QByteArray &t, int off, quint32 v)
{
    qToBigEndian<quint32>(v, t.data() + off);
}

quint32 tableChecksum(const QByteArray &t)
{
    quint32 sum = 0;
    QByteArray padded = t;
    while (padded.size() % 4)
        padded.append('\0');
    for (int i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// A font embedded in the document: its faces' glyphs as used, and the objects it takes.
struct PdfFont {
    QRawFont raw;
    QByteArray resource;          // F0, F1, ...
    int type0 = 0;                // object numbers: the font and its parts
    int cidFont = 0;
    int descriptor = 0;
    int file = 0;
    int toUnicode = 0;
    bool trueType = false;        // glyph outlines in a 'glyf' table (else drawn as paths)
    std::set<quint32> used;
    QHash<quint32, QString> unicode;
};

} // namespace

struct PdfWriter::Private {
    QIODevice *out = nullptr;
    PdfSettings settings;
    qint64 pos = 0;
    bool failed = false;
    QString error;
    std::vector<qint64> offsets;   // by object number (0 unused)
    std::vector<int> pageObjects;
    std::vector<std::unique_ptr<PdfFont>> fonts;
    QHash<QString, PdfFont *> fontByFace;
    const FontTable *table = nullptr;
    std::vector<PdfFont *> fontOfIndex;   // the font table's fonts, by index
    static constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4;

    int reserve()
    {
        offsets.push_back(-1);
        return int(offsets.size() - 1);
    }

    void write(const QByteArray &bytes)
    {
        if (failed)
            return;
        if (out->write(bytes) != bytes.size()) {
            failed = true;
            error = out->errorString();
            if (error.isEmpty())
                error = QStringLiteral("The PDF document could not be written.");
            return;
        }
        pos += bytes.size();
    }

    void beginObject(int number)
    {
        offsets[size_t(number)] = pos;
        write(QByteArray::number(number) + " 0 obj\n");
    }

    void object(int number, const QByteArray &body)
    {
        beginObject(number);
        write(body + "\nendobj\n");
    }

    void stream(int number, const QByteArray &data, const QByteArray &extra = QByteArray(), bool compress = true)
    {
        beginObject(number);
        QByteArray body = compress ? qCompress(data, kCompression).mid(4) : data;   // zlib stream after Qt's length
        write("<< /Length " + QByteArray::number(body.size()) + (compress ? " /Filter /FlateDecode" : "") + extra
              + " >>\nstream\n");
        write(body);
        write("\nendstream\nendobj\n");
    }

    PdfFont *fontFor(const QRawFont &raw)
    {
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
            + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
        if (PdfFont *f = fontByFace.value(key))
            return f;
        auto f = std::make_unique<PdfFont>();
        f->raw = raw;
        f->trueType = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty()
            && !raw.fontTable("head").isEmpty();
        f->resource = "F" + QByteArray::number(int(fonts.size()));
        if (f->trueType) {
            f->type0 = reserve();
            f->cidFont = reserve();
            f->descriptor = reserve();
            f->file = reserve();
            f->toUnicode = reserve();
        }
        PdfFont *p = f.get();
        fonts.push_back(std::move(f));
        fontByFace.insert(key, p);
        return p;
    }

    PdfFont *fontOf(int index)
    {
        if (size_t(index) >= fontOfIndex.size())
            fontOfIndex.resize(size_t(index) + 1, nullptr);
        PdfFont *&f = fontOfIndex[size_t(index)];
        if (!f)
            f = fontFor(table->rawFont(index));
        return f;
    }

    void textLine(QByteArray &c, const PreparedText &t, const QRectF &r, QStringView line, double baseline,
                  PdfFont *&current, int &currentSize, QList<quint32> &glyphs);
    void glyphPath(QByteArray &c, const QRawFont &raw, quint32 glyph, double x, double y);
    void writeFont(PdfFont &f);
};

void PdfWriter::Private::glyphPath(QByteArray &c, const QRawFont &raw, quint32 glyph, double x, double y)
{
    // A glyph of a font that cannot be embedded here, drawn as its outline.
    const QPainterPath path = raw.pathForGlyph(glyph).translated(x, y);
    if (path.isEmpty())
        return;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        appendNumber(c, e.x);
        appendNumber(c, e.y);
        if (e.isMoveTo()) {
            c.append("m\n");
        } else if (e.isLineTo()) {
            c.append("l\n");
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c1 = path.elementAt(i + 1), c2 = path.elementAt(i + 2);
            appendNumber(c, c1.x);
            appendNumber(c, c1.y);
            appendNumber(c, c2.x);
            appendNumber(c, c2.y);
            c.append("c\n");
            i += 2;
        }
    }
    c.append(path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n");
}

void PdfWriter::Private::textLine(QByteArray &c, const PreparedText &t, const QRectF &r, QStringView line,
                                  double baseline, PdfFont *&current, int &currentSize, QList<quint32> &glyphs)
{
    auto select = [&](PdfFont *f, int size) {
        if (f == current && size == currentSize)
            return;
        c.append('/').append(f->resource).append(' ');
        appendInt(c, size);
        c.append(" Tf\n");
        current = f;
        currentSize = size;
    };
    auto moveTo = [&](double x, double y) {
        c.append("1 0 0 -1 ");
        appendNumber(c, x);
        appendNumber(c, y);
        c.append("Tm ");
    };
    glyphs.clear();
    double width = 0;
    if (table->simpleGlyphs(t.font, line, glyphs, &width)) {
        // One string in the report's font: the viewer advances each glyph by its width.
        PdfFont *f = fontOf(t.font);
        if (f->trueType) {
            select(f, table->font(t.font).pixelSize());
            moveTo(geometry::lineX(t, r, width), baseline);
            c.append('(');
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const quint32 g = glyphs.at(i);
                appendGlyph(c, g);
                if (f->used.insert(g).second)
                    f->unicode.insert(g, QString(line.at(i)));
            }
            c.append(")Tj\n");
            return;
        }
    }
    // Shaped text (or a font that cannot be embedded): each glyph where the layout put it.
    const QString text = line.toString();
    const FontTable::Shaped &sh = table->shaped(t.font, text);
    const double x0 = geometry::lineX(t, r, sh.width);
    const double top = baseline - sh.ascent;
    for (const QGlyphRun &run : sh.runs) {
        const QRawFont raw = run.rawFont();
        PdfFont *f = fontFor(raw);
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (!f->trueType) {
            c.append("ET\n");
            for (qsizetype i = 0; i < ids.size(); ++i)
                glyphPath(c, raw, ids.at(i), x0 + positions.at(i).x(), top + positions.at(i).y());
            c.append("BT\n");
            current = nullptr;
            continue;
        }
        // Which character each glyph stands for, as far as the font's own map tells (shaping
        // may have composed a letter and its accent into one glyph).
        const QString composed = text.normalized(QString::NormalizationForm_C);
        QString chars;
        QList<quint32> own;
        for (const QString &form : {text, composed}) {
            QList<quint32> g(form.size());
            int n = int(form.size());
            if (raw.glyphIndexesForChars(form.constData(), int(form.size()), g.data(), &n) && n == form.size()) {
                own += g;
                chars += form;
            }
        }
        select(f, qRound(raw.pixelSize()));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const quint32 g = ids.at(i);
            moveTo(x0 + positions.at(i).x(), top + positions.at(i).y());
            c.append('(');
            appendGlyph(c, g);
            c.append(")Tj\n");
            f->used.insert(g);
            if (!f->unicode.contains(g)) {
                const qsizetype at = own.indexOf(g);
                if (at >= 0)
                    f->unicode.insert(g, chars.mid(at, 1));
            }
        }
    }
}

void PdfWriter::Private::writeFont(PdfFont &f)
{
    const QByteArray head = f.raw.fontTable("head");
    const QByteArray hhea = f.raw.fontTable("hhea");
    const QByteArray hmtx = f.raw.fontTable("hmtx");
    const QByteArray maxp = f.raw.fontTable("maxp");
    const QByteArray loca = f.raw.fontTable("loca");
    const QByteArray glyf = f.raw.fontTable("glyf");
    const QByteArray os2 = f.raw.fontTable("OS/2");
    const int unitsPerEm = qMax<int>(16, u16(head, 18));
    const bool longLoca = s16(head, 50) != 0;
    const int numGlyphs = u16(maxp, 4);
    const int numMetrics = qMax<int>(1, u16(hhea, 34));
    auto scale = [&](double v) { return qRound(v * 1000.0 / unitsPerEm); };
    auto glyphRange = [&](quint32 g, quint32 *start, quint32 *end) {
        if (int(g) >= numGlyphs) {
            *start = *end = 0;
            return;
        }
        if (longLoca) {
            *start = u32(loca, int(g) * 4);
            *end = u32(loca, int(g) * 4 + 4);
        } else {
            *start = quint32(u16(loca, int(g) * 2)) * 2;
            *end = quint32(u16(loca, int(g) * 2 + 2)) * 2;
        }
        if (*end < *start || *end > quint32(glyf.size()))
            *start = *end = 0;
    };
    auto advance = [&](quint32 g) { return u16(hmtx, 4 * qMin<int>(int(g), numMetrics - 1)); };

    // The glyphs to keep: those used, the missing-glyph glyph and the parts of composites.
    std::set<quint32> keep = f.used;
    keep.insert(0);
    std::vector<quint32> todo(keep.begin(), keep.end());
    while (!todo.empty()) {
        const quint32 g = todo.back();
        todo.pop_back();
        quint32 start, end;
        glyphRange(g, &start, &end);
        if (end - start < 10 || s16(glyf, int(start)) >= 0)
            continue;
        int off = int(start) + 10;
        for (;;) {
            const quint16 flags = u16(glyf, off);
            const quint16 component = u16(glyf, off + 2);
            if (keep.insert(component).second)
                todo.push_back(component);
            off += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008) off += 2;
            else if (flags & 0x0040) off += 4;
            else if (flags & 0x0080) off += 8;
            if (!(flags & 0x0020) || off >= int(end))
                break;
        }
    }

    // The subset keeps every glyph number (so the document's codes stay the glyph numbers);
    // glyphs not kept are empty.
    QByteArray newGlyf;
    QByteArray newLoca(4 * (numGlyphs + 1), '\0');
    for (int g = 0; g < numGlyphs; ++g) {
        put32(newLoca, 4 * g, quint32(newGlyf.size()));
        if (keep.count(quint32(g))) {
            quint32 start, end;
            glyphRange(quint32(g), &start, &end);
            newGlyf.append(glyf.constData() + start, end - start);
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    put32(newLoca, 4 * numGlyphs, quint32(newGlyf.size()));
    QByteArray newHead = head;
    if (newHead.size() >= 54) {
        put32(newHead, 8, 0);      // checksum adjustment: not kept
        put16(newHead, 50, 1);     // long offsets
    }
    std::map<QByteArray, QByteArray> tables{{"head", newHead}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp},
                                            {"loca", newLoca}, {"glyf", newGlyf}};
    for (const char *tag : {"cvt ", "fpgm", "prep"}) {
        const QByteArray t = f.raw.fontTable(tag);
        if (!t.isEmpty())
            tables.emplace(tag, t);
    }
    QByteArray sfnt;
    const int n = int(tables.size());
    int pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    sfnt.resize(12 + 16 * n);
    sfnt.fill('\0');
    put32(sfnt, 0, 0x00010000);
    put16(sfnt, 4, quint16(n));
    put16(sfnt, 6, quint16(pow2 * 16));
    put16(sfnt, 8, quint16(log2));
    put16(sfnt, 10, quint16(n * 16 - pow2 * 16));
    int entry = 12;
    for (const auto &[tag, data] : tables) {
        std::memcpy(sfnt.data() + entry, tag.constData(), 4);
        put32(sfnt, entry + 4, tableChecksum(data));
        put32(sfnt, entry + 8, quint32(sfnt.size()));
        put32(sfnt, entry + 12, quint32(data.size()));
        sfnt.append(data);
        while (sfnt.size() % 4)
            sfnt.append('\0');
        entry += 16;
    }

    // A subset is named with a tag made from what it holds.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (quint32 g : f.used)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&g), sizeof g));
    const QByteArray digest = hash.result();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag.append(char('A' + quint8(digest.at(i)) % 26));
    QByteArray baseName;
    for (const QChar ch : f.raw.familyName() + QLatin1Char('-') + f.raw.styleName())
        if (ch.unicode() > 0x20 && ch.unicode() < 0x7f && !QByteArrayView("()<>[]{}/%#").contains(char(ch.unicode())))
            baseName.append(char(ch.unicode()));
    const QByteArray fontName = tag + '+' + baseName;

    object(f.type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + fontName + " /Encoding /Identity-H /DescendantFonts ["
                        + QByteArray::number(f.cidFont) + " 0 R] /ToUnicode " + QByteArray::number(f.toUnicode) + " 0 R >>");
    QByteArray widths = "[";
    quint32 runStart = 0, last = 0;
    bool open = false;
    for (quint32 g : f.used) {
        if (!open || g != last + 1) {
            if (open)
                widths += "] ";
            widths += QByteArray::number(g) + " [";
            runStart = g;
            open = true;
        } else {
            widths += ' ';
        }
        widths += QByteArray::number(scale(advance(g)));
        last = g;
    }
    Q_UNUSED(runStart);
    if (open)
        widths += ']';
    widths += ']';
    object(f.cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + fontName
                          + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                          + QByteArray::number(f.descriptor) + " 0 R /DW 1000 /W " + widths + " /CIDToGIDMap /Identity >>");
    const int ascent = scale(s16(hhea, 4));
    const int descent = scale(s16(hhea, 6));
    const int capHeight = u16(os2, 0) >= 2 && os2.size() >= 90 ? scale(s16(os2, 88)) : ascent;
    const bool italic = f.raw.style() != QFont::StyleNormal;
    object(f.descriptor, "<< /Type /FontDescriptor /FontName /" + fontName + " /Flags " + QByteArray(italic ? "96" : "32")
                             + " /FontBBox [" + QByteArray::number(scale(s16(head, 36))) + ' '
                             + QByteArray::number(scale(s16(head, 38))) + ' ' + QByteArray::number(scale(s16(head, 40))) + ' '
                             + QByteArray::number(scale(s16(head, 42))) + "] /ItalicAngle " + (italic ? "-12" : "0")
                             + " /Ascent " + QByteArray::number(ascent) + " /Descent " + QByteArray::number(descent)
                             + " /CapHeight " + QByteArray::number(capHeight) + " /StemV " + (f.raw.weight() > 500 ? "120" : "80")
                             + " /FontFile2 " + QByteArray::number(f.file) + " 0 R >>");
    stream(f.file, sfnt, " /Length1 " + QByteArray::number(sfnt.size()));

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<quint32> mapped;
    for (quint32 g : f.used)
        if (f.unicode.contains(g))
            mapped.append(g);
    for (qsizetype i = 0; i < mapped.size(); i += 100) {
        const qsizetype count = qMin<qsizetype>(100, mapped.size() - i);
        cmap += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype k = i; k < i + count; ++k) {
            cmap += '<' + hex4(mapped.at(k)) + "> <";
            for (const QChar ch : f.unicode.value(mapped.at(k)))
                cmap += hex4(ch.unicode());
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    stream(f.toUnicode, cmap);
}

PdfWriter::PdfWriter(QIODevice *out, const PdfSettings &settings) : d(std::make_unique<Private>())
{
    d->out = out;
    d->settings = settings;
    d->offsets.push_back(0);
    for (int i = 0; i < 4; ++i)
        d->reserve();   // catalog, page tree, shared resources, document information
    d->write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

PdfWriter::~PdfWriter() = default;

int PdfWriter::pageCount() const
{
    return int(d->pageObjects.size());
}

QString PdfWriter::errorString() const
{
    return d->error;
}

bool PdfWriter::addPage(const PreparedPage &page, const FontTable &fonts)
{
    if (d->failed)
        return false;
    if (d->table != &fonts) {
        d->table = &fonts;
        d->fontOfIndex.clear();
    }
    const QSizeF size = page.layout.fullRect(QPageLayout::Millimeter).size();
    const double widthPt = size.width() * 72.0 / 25.4;
    const double heightPt = size.height() * 72.0 / 25.4;

    // Painting units with the origin at the paper's top-left corner, y downwards.
    QByteArray c;
    c.reserve(int(page.texts.size()) * 56 + 256);
    c.append("q " + fixed(kPointsPerUnit, 7) + " 0 0 " + fixed(-kPointsPerUnit, 7) + " 0 " + fixed(heightPt, 3) + " cm\n");
    c.append("BT\n");
    PdfFont *current = nullptr;
    int currentSize = 0;
    QList<quint32> glyphs;
    for (const PreparedText &t : page.texts) {
        if (t.text.isEmpty())
            continue;
        const QRectF r = geometry::unitsRect(t.rect);
        geometry::forEachLine(t, r, fonts.vmetrics(t.font), [&](QStringView line, double baseline) {
            d->textLine(c, t, r, line, baseline, current, currentSize, glyphs);
        });
    }
    c.append("ET\n");
    appendNumber(c, kFramePenUnits);
    c.append("w 2 J 0 j\n");
    bool strokes = false;
    for (const PreparedText &t : page.texts) {
        if (!t.frame)
            continue;
        const QRectF r = geometry::unitsRect(t.rect);
        strokes = true;
        if (t.frame == FrameAll) {
            appendNumber(c, r.x());
            appendNumber(c, r.y());
            appendNumber(c, r.width());
            appendNumber(c, r.height());
            c.append("re\n");
            continue;
        }
        auto line = [&](QPointF a, QPointF b) {
            appendNumber(c, a.x());
            appendNumber(c, a.y());
            c.append("m ");
            appendNumber(c, b.x());
            appendNumber(c, b.y());
            c.append("l\n");
        };
        if (t.frame & FrameLeft) line(r.topLeft(), r.bottomLeft());
        if (t.frame & FrameTop) line(r.topLeft(), r.topRight());
        if (t.frame & FrameRight) line(r.topRight(), r.bottomRight());
        if (t.frame & FrameBottom) line(r.bottomLeft(), r.bottomRight());
    }
    if (strokes)
        c.append("S\n");
    c.append("Q\n");

    const int contents = d->reserve();
    d->stream(contents, c);
    const int pageObject = d->reserve();
    d->object(pageObject, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fixed(widthPt, 2) + ' ' + fixed(heightPt, 2)
                              + "] /Resources 3 0 R /Contents " + QByteArray::number(contents) + " 0 R >>");
    d->pageObjects.push_back(pageObject);
    return !d->failed;
}

bool PdfWriter::finish()
{
    if (d->failed)
        return false;
    if (d->pageObjects.empty()) {
        // A document needs one page: a blank A4 one.
        PreparedPage blank;
        blank.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        FontTable none;
        addPage(blank, none);
        d->table = nullptr;
    }
    QByteArray fontDict;
    for (const auto &f : d->fonts) {
        if (!f->trueType)
            continue;
        d->writeFont(*f);
        fontDict += '/' + f->resource + ' ' + QByteArray::number(f->type0) + " 0 R ";
    }
    d->object(Private::kResources, "<< /ProcSet [/PDF /Text] /Font << " + fontDict + ">> >>");
    QByteArray kids;
    for (int p : d->pageObjects)
        kids += QByteArray::number(p) + " 0 R ";
    d->object(Private::kPages, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount()) + " >>");
    d->object(Private::kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
    const PdfSettings &s = d->settings;
    QByteArray info = "<<";
    if (!s.title.isEmpty()) info += " /Title " + pdfTextString(s.title);
    if (!s.author.isEmpty()) info += " /Author " + pdfTextString(s.author);
    if (!s.subject.isEmpty()) info += " /Subject " + pdfTextString(s.subject);
    if (!s.creator.isEmpty()) info += " /Creator " + pdfTextString(s.creator);
    info += " /Producer " + pdfTextString(QStringLiteral("ZVK report engine"));
    info += " /CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>";
    d->object(Private::kInfo, info);

    const qint64 xref = d->pos;
    QByteArray table = "xref\n0 " + QByteArray::number(qsizetype(d->offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < d->offsets.size(); ++i)
        table += QByteArray::number(qMax<qint64>(0, d->offsets[i])).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size " + QByteArray::number(qsizetype(d->offsets.size())) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    d->write(table);
    return !d->failed;
}

} // namespace zvk::report
