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
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#ifdef ZVK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif
#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace zvk::report {

namespace {

constexpr double kPointsPerUnit = 72.0 / 2540.0;   // painting units are 1/100 mm
constexpr double kFramePenUnits = 20;               // 0.2 mm, as on the screen
// Fast compression: the page contents are large and repetitive; a higher level costs several
// times the time for a few per cent.
constexpr int kCompression = 1;

// Nearest whole number (halves away from zero), without a library call.
inline long long roundToUnit(double v)
{
    return static_cast<long long>(v >= 0 ? v + 0.5 : v - 0.5);
}

// Bytes written escaped in a literal string, each by the letter after its backslash.
constexpr std::array<char, 256> kEscaped = [] {
    std::array<char, 256> t{};
    t['('] = '(';
    t[')'] = ')';
    t['\\'] = '\\';
    t['\r'] = 'r';
    t['\n'] = 'n';
    return t;
}();

// A page's content as it is built: PDF operators in painting units (1/100 mm).  Numbers are
// written as whole units: a hundredth of a millimetre is below what any device shows.
class Content {
public:
    Content() { m_buf.resize(1 << 16); }
    void clear() { m_len = 0; }
    const char *data() const { return m_buf.data(); }
    qsizetype size() const { return qsizetype(m_len); }
    // Operators and fixed text: a literal's length is known when compiled, so that its copy is
    // a few moves rather than a library call.
    template <size_t N>
    Content &op(const char (&text)[N])
    {
        std::memcpy(room(N - 1), text, N - 1);
        m_len += N - 1;
        return *this;
    }
    Content &op(const QByteArray &text)
    {
        put(text.constData(), size_t(text.size()));
        return *this;
    }
    Content &op(const Content &other)
    {
        put(other.data(), other.m_len);
        return *this;
    }
    Content &ch(char c)
    {
        *room(1) = c;
        ++m_len;
        return *this;
    }
    // A whole number followed by a blank.
    Content &num(long long v)
    {
        char *start = room(24);
        char *p = std::to_chars(start, start + 23, v).ptr;
        *p++ = ' ';
        m_len += size_t(p - start);
        return *this;
    }
    Content &num(double v) { return num(roundToUnit(v)); }
    // A glyph as two bytes of a literal string (the code of an Identity-H font).
    void glyph(quint32 g)
    {
        const quint16 g16 = quint16(g);
        glyphs(&g16, 1);
    }
    // Glyphs as above, one after the other.
    void glyphs(const quint16 *g, qsizetype n)
    {
        char *const start = room(size_t(n) * 4);   // room for every byte escaped
        char *p = start;
        for (qsizetype i = 0; i < n; ++i) {
            for (const uchar b : {uchar(g[i] >> 8), uchar(g[i] & 0xff)}) {
                if (Q_UNLIKELY(kEscaped[b] != 0)) {
                    *p++ = '\\';
                    *p++ = kEscaped[b];
                } else {
                    *p++ = char(b);
                }
            }
        }
        m_len += size_t(p - start);
    }

private:
    // Where n more bytes go (the buffer grows as needed and keeps its room).
    char *room(size_t n)
    {
        if (Q_UNLIKELY(m_len + n > m_buf.size()))
            grow(n);
        return m_buf.data() + m_len;
    }
    Q_NEVER_INLINE void grow(size_t n) { m_buf.resize(std::max(m_buf.size() * 2, m_len + n)); }
    void put(const char *text, size_t n)
    {
        std::memcpy(room(n), text, n);
        m_len += n;
    }
    std::vector<char> m_buf;
    size_t m_len = 0;
};

QByteArray fixed(double v, int decimals = 4)
{
    return QByteArray::number(v, 'f', decimals);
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

// Compresses streams (zlib format, as PDF's flate filter reads it) with one compressor and one
// output buffer kept for the whole document: setting a compressor up costs more than packing
// a page.  libdeflate packs a whole buffer at once, about twice as fast as zlib.
class Deflater {
public:
    Deflater()
    {
#ifdef ZVK_HAVE_LIBDEFLATE
        m_c = libdeflate_alloc_compressor(kCompression);
        m_ok = m_c != nullptr;
#else
        m_ok = deflateInit(&m_z, kCompression) == Z_OK;
#endif
    }
    ~Deflater()
    {
#ifdef ZVK_HAVE_LIBDEFLATE
        libdeflate_free_compressor(m_c);
#else
        if (m_ok)
            deflateEnd(&m_z);
#endif
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void pack(const char *data, qsizetype size)
    {
        if (!m_ok) {
            // No compressor: Qt's one-shot form (zlib data after four bytes of length).
            m_fallback = qCompress(QByteArray::fromRawData(data, size), kCompression).mid(4);
            m_size = m_fallback.size();
            return;
        }
#ifdef ZVK_HAVE_LIBDEFLATE
        const size_t bound = libdeflate_zlib_compress_bound(m_c, size_t(size));
        if (m_out.size() < bound)
            m_out.resize(bound);
        // Never short of room: the buffer holds the bound for this size.
        m_size = qsizetype(libdeflate_zlib_compress(m_c, data, size_t(size), m_out.data(), m_out.size()));
#else
        deflateReset(&m_z);
        const uLong bound = deflateBound(&m_z, uLong(size));
        if (m_out.size() < bound)
            m_out.resize(bound);
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(size);
        m_z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        m_z.avail_out = uInt(m_out.size());
        deflate(&m_z, Z_FINISH);
        m_size = qsizetype(m_out.size() - m_z.avail_out);
#endif
    }
    const char *bytes() const
    {
        return m_ok ? m_out.data() : m_fallback.constData();
    }
    qsizetype size() const { return m_size; }

private:
#ifdef ZVK_HAVE_LIBDEFLATE
    libdeflate_compressor *m_c = nullptr;
#else
    z_stream m_z{};
#endif
    bool m_ok = false;
    std::vector<char> m_out;
    QByteArray m_fallback;
    qsizetype m_size = 0;
};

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
    std::vector<quint8> usedMap;  // by glyph number: 1 when used
    QHash<quint32, QString> unicode;

    // Marks a glyph used; true the first time.
    bool use(quint32 g)
    {
        if (g >= usedMap.size())
            usedMap.resize(size_t(g) + 1 + 256, 0);
        if (usedMap[g])
            return false;
        usedMap[g] = 1;
        return true;
    }
    std::set<quint32> used() const
    {
        std::set<quint32> out;
        for (size_t g = 0; g < usedMap.size(); ++g)
            if (usedMap[g])
                out.insert(quint32(g));
        return out;
    }
};

} // namespace

struct PdfWriter::Private {
    QIODevice *out = nullptr;
    PdfSettings settings;
    const FontTable *table = nullptr;
    // The font table's fonts, by index: the embedded font and the size simple text is set in.
    struct IndexFont {
        PdfFont *font = nullptr;
        int size = 0;
    };
    std::vector<IndexFont> fontOfIndex;
    std::vector<std::unique_ptr<PdfFont>> fonts;
    QHash<QString, PdfFont *> fontByFace;
    std::vector<int> pageObjects;
    int objectCount = 0;
    static constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4;
    Content content;              // of the page being written
    Content stampContent;         // of a repeated band being drawn once
    Content *cur = &content;      // where the drawing goes
    Content usesContent;          // the page's uses of forms
    std::vector<const PreparedText *> m_plain, m_plainFrames, m_band, m_bandFrames;
    std::vector<qint32> m_key;
    std::vector<quint16> glyphs;      // of the line being written
    // Bands that print the same each time, each drawn once as a form and repeated.
    struct Stamp {
        int object = 0;
        QByteArray name;
    };
    QHash<quint16, Stamp> stamps;     // of the current report, by band
    // Frames of band printings by their shape (relative to the first text); a shape met a
    // second time becomes a form (object 0: met once so far).
    QHash<QByteArray, Stamp> frameForms;
    QByteArray forms;                 // every form written, for the resources

    // Pages are drawn, compressed and written by a second thread while the next page is laid
    // out.  The thread measures with a font table of its own (made from the same font
    // definitions, so it finds the same glyphs), as font tables are not shared between
    // threads.  The queue is short, so few pages wait in memory.
    struct Job {
        PreparedPage page;                // shares the texts with the caller's copy
        std::vector<ReportFont> newFonts; // fonts of the caller's table not sent before
        bool newTable = false;            // pages of another report from here on
    };
    // Each side sleeps until there is a batch of work for it (a wake-up is a system call and a
    // thread switch on either side): the caller until the queue is down to half, the worker
    // until a few pages wait.  Written pages go back to the caller, which lets them go: their
    // texts were made on its thread, where freeing them is cheaper.
    static constexpr size_t kQueueFull = 16, kQueueResume = 8, kWorkerBatch = 8;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::vector<PreparedPage> written;    // to be let go by the caller
    bool closing = false;
    bool workerWaiting = false;
    bool producerWaiting = false;
    std::thread worker;
    const FontTable *source = nullptr;    // the caller's table (compared, never used here)
    int sentFonts = 0;
    int pagesGiven = 0;
    // Owned by the worker until it has stopped:
    std::unique_ptr<FontTable> ownTable;
    Deflater deflater;
    qint64 pos = 0;
    std::vector<qint64> offsets;  // by object number (0 unused)
    bool failed = false;
    QString error;

    Private(QIODevice *device) : out(device)
    {
        offsets.push_back(0);
        objectCount = 4;   // catalog, page tree, shared resources, document information
        put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        worker = std::thread([this] { work(); });
    }
    ~Private() { stop(); }

    int reserve() { return ++objectCount; }

    void enqueue(Job job)
    {
        std::vector<PreparedPage> done;
        {
            std::unique_lock lock(mutex);
            if (queue.size() >= kQueueFull && !failed) {
                producerWaiting = true;
                changed.wait(lock, [this] { return queue.size() <= kQueueResume || failed; });
                producerWaiting = false;
            }
            queue.push_back(std::move(job));
            if (workerWaiting && queue.size() >= kWorkerBatch)
                changed.notify_all();
            done.swap(written);
        }
        // `done` (pages written) is let go here, outside the lock.
    }
    bool hasFailed()
    {
        std::lock_guard lock(mutex);
        return failed;
    }
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            closing = true;
            changed.notify_all();
        }
        if (worker.joinable())
            worker.join();
    }

    void work()
    {
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "zvk-pdf-writer");
#endif
        Job job;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (!job.page.texts.isEmpty())
                    written.push_back(std::move(job.page));
                job = Job();
                if (queue.empty() && !closing) {
                    workerWaiting = true;
                    changed.wait(lock, [this] { return queue.size() >= kWorkerBatch || closing; });
                    workerWaiting = false;
                }
                if (queue.empty()) {
                    lock.unlock();
                    closeFonts();
                    return;
                }
                job = std::move(queue.front());
                queue.pop_front();
                if (producerWaiting && queue.size() <= kQueueResume)
                    changed.notify_all();
                if (failed)
                    continue;
            }
            if (job.newTable || !ownTable) {
                ownTable = std::make_unique<FontTable>();
                table = ownTable.get();
                fontOfIndex.clear();
                stamps.clear();   // numbered per report
                frameForms.clear();
            }
            for (const ReportFont &f : job.newFonts)
                ownTable->indexOf(f);
            writePageObjects(job.page);
        }
    }

    // Writes bytes; false (with the reason kept) on a failure.
    bool put(const char *data, qsizetype size)
    {
        if (size == 0)
            return true;
        if (out->write(data, size) != size) {
            std::lock_guard lock(mutex);
            if (!failed) {
                failed = true;
                error = out->errorString();
                if (error.isEmpty())
                    error = QStringLiteral("The PDF document could not be written.");
            }
            changed.notify_all();
            return false;
        }
        pos += size;
        return true;
    }
    bool put(const QByteArray &bytes) { return put(bytes.constData(), bytes.size()); }
    bool put(const char *text) { return put(text, qsizetype(std::strlen(text))); }

    void object(int number, const QByteArray &body)
    {
        if (size_t(number) >= offsets.size())
            offsets.resize(size_t(number) + 1, -1);
        offsets[size_t(number)] = pos;
        put(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    // A compressed stream object; `extra` adds entries to its dictionary.
    void stream(int number, const char *data, qsizetype size, const QByteArray &extra = QByteArray())
    {
        if (size_t(number) >= offsets.size())
            offsets.resize(size_t(number) + 1, -1);
        offsets[size_t(number)] = pos;
        deflater.pack(data, size);
        put(QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(deflater.size())
            + " /Filter /FlateDecode" + extra + " >>\nstream\n");
        put(deflater.bytes(), deflater.size());
        put("\nendstream\nendobj\n");
    }
    void stream(int number, const QByteArray &data, const QByteArray &extra = QByteArray())
    {
        stream(number, data.constData(), data.size(), extra);
    }
    void writePageObjects(const PreparedPage &page);

    // The last act of the worker: fonts are written (when the document is finished) and let go
    // here, as Qt keeps a thread's font files with that thread.
    bool finishing = false;       // set before the worker is stopped by finish()
    QByteArray fontDict;
    void closeFonts()
    {
        if (finishing && !hasFailed()) {
            for (const auto &f : fonts) {
                if (!f->trueType)
                    continue;
                writeFont(*f);
                fontDict += '/' + f->resource + ' ' + QByteArray::number(f->type0) + " 0 R ";
            }
        }
        for (const auto &f : fonts)
            f->raw = QRawFont();
        fontByFace.clear();
        fontOfIndex.clear();
        table = nullptr;
        ownTable.reset();
    }

    PdfFont *fontFor(const QRawFont &raw)
    {
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
            + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
        if (PdfFont *f = fontByFace.value(key))
            return f;
        auto f = std::make_unique<PdfFont>();
        f->raw = raw;
        // Outlines in a 'glyf' table come with its index, 'loca' (a table a tenth its size, and
        // tables are read by copying them).
        f->trueType = !raw.fontTable("loca").isEmpty() && !raw.fontTable("head").isEmpty();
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

    const IndexFont &fontOf(int index)
    {
        if (size_t(index) >= fontOfIndex.size())
            fontOfIndex.resize(size_t(index) + 1);
        IndexFont &f = fontOfIndex[size_t(index)];
        if (!f.font)
            f = {fontFor(table->rawFont(index)), table->font(index).pixelSize()};
        return f;
    }

    // Text state of the page being written: lines are placed by moves relative to the last.
    struct TextState {
        PdfFont *font = nullptr;
        int size = 0;
        long long x = 0, y = 0;
    };
    void beginText(TextState &ts)
    {
        cur->op("BT 1 0 0 -1 0 0 Tm\n");
        ts = TextState();
    }
    void moveTo(TextState &ts, double x, double y)
    {
        const long long nx = roundToUnit(x), ny = roundToUnit(y);
        cur->num(nx - ts.x).num(ts.y - ny).op("Td ");   // text space runs upwards
        ts.x = nx;
        ts.y = ny;
    }
    void select(TextState &ts, PdfFont *f, int size)
    {
        if (f == ts.font && size == ts.size)
            return;
        cur->ch('/').op(f->resource).ch(' ').num((long long)size).op("Tf\n");
        ts.font = f;
        ts.size = size;
    }
    void textLine(TextState &ts, const PreparedText &t, const QRectF &r, QStringView line, double baseline);
    void writePage(const PreparedPage &page, double heightPt);
    /// Draws texts, then frames, moved by `offset` (painting units), into *cur.
    void paint(const std::vector<const PreparedText *> &texts, const std::vector<const PreparedText *> &frames,
               QPointF offset);
    /// Writes a form of what paint() draws; returns its name.
    QByteArray form(const std::vector<const PreparedText *> &texts, const std::vector<const PreparedText *> &frames,
                    QPointF origin);

    void glyphPath(const QRawFont &raw, quint32 glyph, double x, double y);
    void writeFont(PdfFont &f);
};

void PdfWriter::Private::glyphPath(const QRawFont &raw, quint32 glyph, double x, double y)
{
    // A glyph of a font that cannot be embedded here, drawn as its outline.
    const QPainterPath path = raw.pathForGlyph(glyph).translated(x, y);
    if (path.isEmpty())
        return;
    Content &c = *cur;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        c.num(e.x).num(e.y);
        if (e.isMoveTo()) {
            c.op("m\n");
        } else if (e.isLineTo()) {
            c.op("l\n");
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c1 = path.elementAt(i + 1), c2 = path.elementAt(i + 2);
            c.num(c1.x).num(c1.y).num(c2.x).num(c2.y).op("c\n");
            i += 2;
        }
    }
    if (path.fillRule() == Qt::WindingFill)
        c.op("f\n");
    else
        c.op("f*\n");
}

void PdfWriter::Private::textLine(TextState &ts, const PreparedText &t, const QRectF &r, QStringView line,
                                  double baseline)
{
    const qsizetype n = line.size();
    if (glyphs.size() < size_t(n))
        glyphs.resize(size_t(n));
    double width = 0;
    if (table->simpleGlyphs(t.font, line, glyphs.data(), &width)) {
        // One string in the report's font: the viewer advances each glyph by its width.
        const IndexFont &fi = fontOf(t.font);
        PdfFont *f = fi.font;
        if (f->trueType) {
            select(ts, f, fi.size);
            moveTo(ts, geometry::lineX(t, r, width), baseline);
            cur->ch('(');
            cur->glyphs(glyphs.data(), n);
            cur->op(")Tj\n");
            for (qsizetype i = 0; i < n; ++i)
                if (f->use(glyphs[size_t(i)]))
                    f->unicode.insert(glyphs[size_t(i)], QString(line.at(i)));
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
            cur->op("ET\n");
            for (qsizetype i = 0; i < ids.size(); ++i)
                glyphPath(raw, ids.at(i), x0 + positions.at(i).x(), top + positions.at(i).y());
            beginText(ts);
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
        select(ts, f, qRound(raw.pixelSize()));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const quint32 g = ids.at(i);
            moveTo(ts, x0 + positions.at(i).x(), top + positions.at(i).y());
            cur->ch('(');
            cur->glyph(g);
            cur->op(")Tj\n");
            f->use(g);
            if (!f->unicode.contains(g)) {
                const qsizetype at = own.indexOf(g);
                if (at >= 0)
                    f->unicode.insert(g, chars.mid(at, 1));
            }
        }
    }
}

void PdfWriter::Private::paint(const std::vector<const PreparedText *> &texts,
                               const std::vector<const PreparedText *> &frames, QPointF offset)
{
    Content &c = *cur;
    if (!texts.empty()) {
        TextState ts;
        beginText(ts);
        for (const PreparedText *t : texts) {
            if (t->text.isEmpty())
                continue;
            const QRectF r = geometry::unitsRect(t->rect).translated(offset);
            geometry::forEachLine(*t, r, table->vmetrics(t->font), [&](QStringView line, double baseline) {
                textLine(ts, *t, r, line, baseline);
            });
        }
        c.op("ET\n");
    }
    c.num(kFramePenUnits).op("w 2 J 0 j\n");
    bool strokes = false;
    for (const PreparedText *t : frames) {
        if (!t->frame)
            continue;
        const QRectF r = geometry::unitsRect(t->rect).translated(offset);
        strokes = true;
        if (t->frame == FrameAll) {
            const long long x = roundToUnit(r.x()), y = roundToUnit(r.y());
            c.num(x).num(y).num(roundToUnit(r.right()) - x).num(roundToUnit(r.bottom()) - y).op("re\n");
            continue;
        }
        auto line = [&](QPointF a, QPointF b) { c.num(a.x()).num(a.y()).op("m ").num(b.x()).num(b.y()).op("l\n"); };
        if (t->frame & FrameLeft) line(r.topLeft(), r.bottomLeft());
        if (t->frame & FrameTop) line(r.topLeft(), r.topRight());
        if (t->frame & FrameRight) line(r.topRight(), r.bottomRight());
        if (t->frame & FrameBottom) line(r.bottomLeft(), r.bottomRight());
    }
    if (strokes)
        c.op("S\n");
}

QByteArray PdfWriter::Private::form(const std::vector<const PreparedText *> &texts,
                                    const std::vector<const PreparedText *> &frames, QPointF origin)
{
    const int object = reserve();
    const QByteArray name = "S" + QByteArray::number(object);
    forms += '/' + name + ' ' + QByteArray::number(object) + " 0 R ";
    QRectF box;
    for (const PreparedText *t : texts)
        box |= geometry::unitsRect(t->rect).translated(-origin);
    for (const PreparedText *t : frames)
        box |= geometry::unitsRect(t->rect).translated(-origin);
    box.adjust(-kFramePenUnits, -kFramePenUnits, kFramePenUnits, kFramePenUnits);
    stampContent.clear();
    cur = &stampContent;
    paint(texts, frames, -origin);
    cur = &content;
    stream(object, stampContent.data(), stampContent.size(),
           " /Type /XObject /Subtype /Form /BBox [" + QByteArray::number(qFloor(box.left())) + ' '
               + QByteArray::number(qFloor(box.top())) + ' ' + QByteArray::number(qCeil(box.right())) + ' '
               + QByteArray::number(qCeil(box.bottom())) + "] /Resources 3 0 R");
    return name;
}

// The page's content: plain texts and frames drawn in place; a band that prints the same each
// time, and the frames of a band printing shaped like an earlier one, drawn by their forms.
void PdfWriter::Private::writePage(const PreparedPage &page, double heightPt)
{
    Content &c = content;
    c.clear();
    // Painting units with the origin at the paper's top-left corner, y downwards.
    c.op("q ").op(fixed(kPointsPerUnit, 7)).op(" 0 0 ").op(fixed(-kPointsPerUnit, 7)).op(" 0 ").op(fixed(heightPt, 3)).op(" cm\n");
    // Lists and buffers kept from page to page (with their room).
    std::vector<const PreparedText *> &plain = m_plain, &plainFrames = m_plainFrames, &band = m_band,
                                      &bandFrames = m_bandFrames;
    plain.clear();
    plainFrames.clear();
    const std::vector<const PreparedText *> none;
    Content &uses = usesContent;
    uses.clear();
    std::vector<qint32> &key = m_key;
    auto use = [&uses](const QPointF &origin, const QByteArray &name) {
        uses.op("q 1 0 0 1 ").num(qint64(origin.x())).num(qint64(origin.y())).op("cm /").op(name).op(" Do Q\n");
    };
    const PreparedText *texts = page.texts.constData();
    const qsizetype n = page.texts.size();
    for (qsizetype i = 0; i < n; ++i) {
        const PreparedText &t = texts[i];
        if (!(t.stamp & PreparedText::kStampStart)) {
            plain.push_back(&t);
            plainFrames.push_back(&t);
            continue;
        }
        // One printing of a band: its texts follow, up to the next printing.
        const quint16 mark = t.stamp & ~PreparedText::kStampStart;
        band.clear();
        band.push_back(&t);
        while (i + 1 < n && texts[i + 1].stamp == mark)
            band.push_back(&texts[++i]);
        const QRectF first = geometry::unitsRect(t.rect);
        const QPointF origin(roundToUnit(first.x()), roundToUnit(first.y()));
        if (mark & PreparedText::kStampWhole) {
            const quint16 id = mark & PreparedText::kBandId;
            auto it = stamps.find(id);
            if (it == stamps.end())
                it = stamps.insert(id, {0, form(band, band, origin)});
            use(origin, it->name);
            continue;
        }
        plain.insert(plain.end(), band.begin(), band.end());
        bandFrames.clear();
        key.clear();
        for (const PreparedText *b : band) {
            if (!b->frame)
                continue;
            bandFrames.push_back(b);
            const QRectF r = geometry::unitsRect(b->rect);
            key.insert(key.end(), {qint32(roundToUnit(r.x()) - qint64(origin.x())), qint32(roundToUnit(r.y()) - qint64(origin.y())),
                                   qint32(roundToUnit(r.right()) - roundToUnit(r.x())),
                                   qint32(roundToUnit(r.bottom()) - roundToUnit(r.y())), qint32(b->frame)});
        }
        if (bandFrames.size() < 2) {
            plainFrames.insert(plainFrames.end(), bandFrames.begin(), bandFrames.end());
            continue;
        }
        // Looked up in place; copied only when kept.
        const QByteArray shape = QByteArray::fromRawData(reinterpret_cast<const char *>(key.data()),
                                                         qsizetype(key.size() * sizeof(qint32)));
        auto it = frameForms.find(shape);
        if (it == frameForms.end()) {
            if (frameForms.size() > 20000)
                frameForms.clear();   // shapes that do not repeat: keep the memory bounded
            frameForms.insert(QByteArray(shape.constData(), shape.size()), {});
            plainFrames.insert(plainFrames.end(), bandFrames.begin(), bandFrames.end());
            continue;
        }
        if (it->name.isEmpty())
            it->name = form(none, bandFrames, origin);
        use(origin, it->name);
    }
    paint(plain, plainFrames, QPointF());
    c.op(uses);
    c.op("Q\n");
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
    const std::set<quint32> used = f.used();
    std::set<quint32> keep = used;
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
    for (quint32 g : used)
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
    for (quint32 g : used) {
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
    for (quint32 g : used)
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

PdfWriter::PdfWriter(QIODevice *out, const PdfSettings &settings) : d(std::make_unique<Private>(out))
{
    d->settings = settings;
}

PdfWriter::~PdfWriter() = default;

int PdfWriter::pageCount() const
{
    return d->pagesGiven;
}

QString PdfWriter::errorString() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

bool PdfWriter::addPage(const PreparedPage &page, const FontTable &fonts)
{
    if (d->hasFailed())
        return false;
    Private::Job job;
    if (d->source != &fonts) {
        d->source = &fonts;
        d->sentFonts = 0;
        job.newTable = true;
    }
    for (; d->sentFonts < fonts.count(); ++d->sentFonts)
        job.newFonts.push_back(fonts.definition(d->sentFonts));
    job.page = page;
    d->enqueue(std::move(job));
    ++d->pagesGiven;
    return !d->hasFailed();
}

// One page's content stream and page object (on the worker).
void PdfWriter::Private::writePageObjects(const PreparedPage &page)
{
    const QSizeF size = page.layout.fullRect(QPageLayout::Millimeter).size();
    const double widthPt = size.width() * 72.0 / 25.4;
    const double heightPt = size.height() * 72.0 / 25.4;
    writePage(page, heightPt);
    const int contents = reserve();
    stream(contents, content.data(), content.size());
    const int pageObject = reserve();
    object(pageObject, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fixed(widthPt, 2) + ' ' + fixed(heightPt, 2)
                           + "] /Resources 3 0 R /Contents " + QByteArray::number(contents) + " 0 R >>");
    pageObjects.push_back(pageObject);
}

bool PdfWriter::finish()
{
    if (d->pagesGiven == 0) {
        // A document needs one page: a blank A4 one.
        PreparedPage blank;
        blank.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        const FontTable none;
        addPage(blank, none);
    }
    // Every page and font is out once the worker has stopped; the rest is written here.
    {
        std::lock_guard lock(d->mutex);
        d->finishing = true;
    }
    d->stop();
    if (d->failed)
        return false;
    d->object(Private::kResources, "<< /ProcSet [/PDF /Text] /Font << " + d->fontDict + ">> /XObject << " + d->forms + ">> >>");
    QByteArray kids;
    for (int p : d->pageObjects)
        kids += QByteArray::number(p) + " 0 R ";
    d->object(Private::kPages, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(d->pageObjects.size())) + " >>");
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
    d->offsets.resize(size_t(d->objectCount) + 1, -1);
    QByteArray table = "xref\n0 " + QByteArray::number(d->objectCount + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < d->offsets.size(); ++i)
        table += QByteArray::number(qMax<qint64>(0, d->offsets[i])).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size " + QByteArray::number(d->objectCount + 1) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    d->put(table);
    return !d->failed;
}

} // namespace zvk::report
