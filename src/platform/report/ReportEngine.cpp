#include "ReportEngine.h"

#include "GeoText.h"
#include "PdfWriter.h"

#include <QSaveFile>

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <numeric>
#include <vector>

namespace zvk::report {

namespace {

// Page-number markers kept in a text until the page count is known.
constexpr char16_t kMarkPage = 0xE000;
constexpr char16_t kMarkTotal = 0xE001;
constexpr char16_t kMarkPageAbs = 0xE002;
constexpr char16_t kMarkTotalAbs = 0xE003;
constexpr quint8 kDeferred = 1;
constexpr quint8 kDeferredWrap = 2;

struct Seg {
    enum Kind { Lit, Field, Var, Count, Line, Page, Total, PageAbs, TotalAbs } kind = Lit;
    QString text;   // literal, or the variable's value
    int set = -1;
    int col = -1;
};

struct CItem {
    const TextItem *def = nullptr;
    int font = 0;
    QList<Seg> segs;
    bool constant = false;
    bool deferred = false;
    bool needsTotals = false;     // [TotalPages] or [TotalPages#]: known only after the last page
    QString constText;
    // A constant text laid out once: headings repeat on every page and under every row.
    mutable QString constLaid;
    mutable int constLines = -1;
    // The height a one-line text needs, padding included (mm; found on first use).
    mutable double oneLineHeight = -1;
};

struct CBand {
    const Band *def = nullptr;
    QList<CItem> items;
    quint16 stamp = 0;     // band number, with kStampWhole when every item is constant (prints the same each time)
    bool empty() const { return !def || def->isEmpty(); }
};

struct CGroup {
    const GroupLevel *def = nullptr;
    int col = -1;
    CBand header;
    CBand footer;
    QList<Seg> outline;
    qint64 count = 0;
};

// Thrown through the preparation when the page sink refuses a page (a write failure).
struct SinkFailed {};

class Preparer {
public:
    Preparer(const ReportDefinition &def, const QList<ReportDataSet> &sets,
             const ReportEngine::VariableHandler &vars, const std::optional<QPageLayout> &layout,
             const ReportEngine::PageSink *sink = nullptr)
        : m_def(def), m_sets(sets), m_vars(vars), m_sink(sink)
    {
        m_layout = layout ? *layout : def.pageLayout();
        const QRectF paper = m_layout.fullRect(QPageLayout::Millimeter);
        m_paperHeight = paper.height();
        const QMarginsF m = m_layout.margins(QPageLayout::Millimeter);
        m_marginLeft = m.left();
        m_marginTop = m.top();
        m_marginBottom = m.bottom();
    }

    std::shared_ptr<PreparedReport> run();
    /// Reads the definition against the data sets (once; run() does it when not done).
    void compile();
    /// Whether some text shows a page count (known only once every page is laid out).
    bool needsTotals()
    {
        compile();
        return m_needsTotals;
    }
    /// Texts of cells the sources hold in place are borrowed (no reference to count, taken on
    /// the way in and given back as each page is let go, by another thread when a writer
    /// draws it).  Only for pages that all go before the preparation's caller returns, while
    /// the sources still hold their rows untouched: the PDF writer's.
    void setBorrowCells(bool borrow) { m_borrowCells = borrow; }
    /// Page counts of the numbering runs and of the document, from an earlier pass.
    void setTotals(QHash<int, int> runSize, int total)
    {
        m_runSize = std::move(runSize);
        m_total = total;
    }

private:
    int setIndex(const QString &name) const;
    QList<Seg> compileText(const QString &text, TextEncoding enc, int defaultSet) const;
    CBand compileBand(const Band &band, int defaultSet);
    QString evaluate(const QList<Seg> &segs) const;
    QString fieldText(int set, int col) const;
    double layoutBand(const CBand &band, QList<PreparedText> &out);
    void place(QList<PreparedText> &texts, double height);
    /// The texts of the page being filled.
    QList<PreparedText> &pageTexts() { return m_out->pages[size_t(m_page)].texts; }
    /// Places the page's texts [from, to), laid out in place, at the current height.
    void placeRange(qsizetype from, qsizetype to, double height);
    /// Takes the page's texts from `from` on (bands laid out where they did not fit) to a new
    /// page, after `before` (a band laid out on the new page first); returns where they start.
    qsizetype carryToNewPage(qsizetype from, const CBand *before = nullptr);
    void newPage(bool titlePage, bool resetNumbers);
    void placePageHeader();
    void startRunHere();
    void finishPage();
    void ensureBodyPage();
    void printBand(const CBand &band);
    void openGroup(int level);
    void closeGroup(int level);
    void printDetails(int masterRow);
    void finalizePageNumbers();
    void resolvePage(size_t index);
    void closePage();
    /// Each master row's group at every level, as a number ([level][row]): rows with the
    /// same values (as they print) of the group fields down to that level have the same
    /// number, numbered in order of first appearance.
    std::vector<std::vector<int>> groupPaths() const;
    QList<int> rowOrder(const std::vector<std::vector<int>> &paths) const;

    const ReportDefinition &m_def;
    const QList<ReportDataSet> &m_sets;
    const ReportEngine::VariableHandler &m_vars;
    const ReportEngine::PageSink *m_sink = nullptr;   // pages handed on as they are finished
    bool m_needsTotals = false;
    bool m_borrowCells = false;
    quint16 m_nextStamp = 1;
    qsizetype m_textsPerPage = 0;   // most texts a page had so far
    QHash<int, int> m_runSize;
    int m_total = 0;
    QPageLayout m_layout;
    double m_paperHeight = 0, m_marginLeft = 0, m_marginTop = 0, m_marginBottom = 0;

    std::shared_ptr<PreparedReport> m_out;
    int m_master = -1;
    int m_detail = -1;
    QList<int> m_row;          // current row per data set
    QList<QList<bool>> m_legacy; // per data set and column: legacy-encoded text
    qint64 m_count = 0;        // [COUNT] of the band being printed
    qint64 m_line = 0;         // [LINE] of the band being printed

    CBand m_title, m_pageHeader, m_pageFooter, m_masterBand, m_summary;
    bool m_headerAfterTitle = false; // the next page's header waits for the title above it
    CBand m_detailHeader, m_detailData, m_detailFooter;
    QList<CGroup> m_groups;
    int m_detailKeyCol = -1, m_masterKeyCol = -1;
    // Detail rows by their link value: the rows of one value lie together (in row order) in
    // m_detailRows.  Links are usually whole numbers (record ids), looked up as numbers; any
    // other link is looked up by its text, as it prints.
    struct RowSpan {
        int first = 0;
        int count = 0;
    };
    bool m_numericLinks = false;
    QHash<qint64, RowSpan> m_detailByNumber;
    QHash<QString, RowSpan> m_detailByText;
    std::vector<int> m_detailRows;
    void indexDetails(const RowSource &ds);
    RowSpan detailRowsOf(const QVariant &masterKey) const;
    // Texts carried to a new page, kept (with their room) from break to break.  Bands are
    // laid out straight into their page and moved only when they do not fit.
    QList<PreparedText> m_carried;

    int m_page = -1;           // index of the current page
    double m_y = 0;
    double m_bottom = 0;
    bool m_pageHasBody = false;
    bool m_pageHoldsOnlyTitle = false;  ///< the report title is all this page has so far
    bool m_titlePage = false;
    int m_lastRowOnPage = -1;
};

int Preparer::setIndex(const QString &name) const
{
    for (int i = 0; i < m_sets.size(); ++i)
        if (m_sets.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw ReportError(QStringLiteral("Report %1: no data set named \"%2\".").arg(m_def.name, name));
}

QList<Seg> Preparer::compileText(const QString &text, TextEncoding enc, int defaultSet) const
{
    QList<Seg> segs;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            segs.append(Seg{Seg::Lit, toDisplay(literal, enc)});
            literal.clear();
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        const QString token = text.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        flush();
        auto is = [&](const char *n) { return token.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        if (is("Page")) segs.append(Seg{Seg::Page});
        else if (is("TotalPages")) segs.append(Seg{Seg::Total});
        else if (is("Page#")) segs.append(Seg{Seg::PageAbs});
        else if (is("TotalPages#")) segs.append(Seg{Seg::TotalAbs});
        else if (is("COUNT")) segs.append(Seg{Seg::Count});
        else if (is("LINE")) segs.append(Seg{Seg::Line});
        else {
            const qsizetype dot = token.indexOf(QLatin1Char('.'));
            int set = defaultSet;
            QString field = token;
            if (dot > 0) {
                set = setIndex(token.left(dot).trimmed());
                field = token.mid(dot + 1).trimmed();
                if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
                    field = field.mid(1, field.size() - 2);
            }
            const int col = set >= 0 && m_sets.at(set).source ? m_sets.at(set).source->columnIndex(field) : -1;
            if (col >= 0) {
                segs.append(Seg{Seg::Field, QString(), set, col});
                continue;
            }
            if (dot < 0) {
                bool found = false;
                for (auto it = m_def.variables.cbegin(); it != m_def.variables.cend(); ++it) {
                    if (it.key().compare(token, Qt::CaseInsensitive) != 0)
                        continue;
                    QVariant value = it.value();
                    if (m_vars)
                        m_vars(it.key(), value);
                    segs.append(Seg{Seg::Var, formatValue(value)});
                    found = true;
                    break;
                }
                if (found)
                    continue;
            }
            throw ReportError(QStringLiteral("Report %1: unknown field or variable [%2].").arg(m_def.name, token));
        }
    }
    flush();
    return segs;
}

CBand Preparer::compileBand(const Band &band, int defaultSet)
{
    CBand b;
    b.def = &band;
    for (const TextItem &item : band.items) {
        CItem ci;
        ci.def = &item;
        ci.font = m_out->fonts.indexOf(item.font);
        ci.segs = compileText(item.text, item.encoding, defaultSet);
        ci.constant = std::all_of(ci.segs.cbegin(), ci.segs.cend(),
                                  [](const Seg &s) { return s.kind == Seg::Lit || s.kind == Seg::Var; });
        ci.deferred = std::any_of(ci.segs.cbegin(), ci.segs.cend(), [](const Seg &s) {
            return s.kind == Seg::Page || s.kind == Seg::Total || s.kind == Seg::PageAbs || s.kind == Seg::TotalAbs;
        });
        ci.needsTotals = std::any_of(ci.segs.cbegin(), ci.segs.cend(),
                                     [](const Seg &s) { return s.kind == Seg::Total || s.kind == Seg::TotalAbs; });
        m_needsTotals = m_needsTotals || ci.needsTotals;
        if (ci.constant)
            ci.constText = evaluate(ci.segs);
        b.items.append(ci);
    }
    const bool constant = !b.items.isEmpty() && std::all_of(b.items.cbegin(), b.items.cend(), [](const CItem &ci) {
        return ci.constant && !ci.deferred;
    });
    if (!b.items.isEmpty() && m_nextStamp <= PreparedText::kBandId)
        b.stamp = m_nextStamp++ | (constant ? PreparedText::kStampWhole : 0);
    return b;
}

QString Preparer::fieldText(int set, int col) const
{
    const ReportDataSet &ds = m_sets.at(set);
    const int row = m_row.at(set);
    if (!ds.source || row < 0 || row >= ds.source->rowCount())
        return QString();
    QVariant copy;
    const QVariant *v = ds.source->peek(row, col);
    if (!v) {
        copy = ds.source->value(row, col);
        v = &copy;
    }
    if (v->typeId() == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(v->constData());
        if (m_legacy.at(set).value(col))
            return fnGeoToUnicode(text);
        if (m_borrowCells && v != &copy && !text.isEmpty())
            return QString::fromRawData(text.constData(), text.size());
        return text;
    }
    return formatValue(*v);
}

QString Preparer::evaluate(const QList<Seg> &segs) const
{
    if (segs.size() == 1) {
        if (segs.front().kind == Seg::Lit)
            return segs.front().text;
        if (segs.front().kind == Seg::Field)
            return fieldText(segs.front().set, segs.front().col);
    }
    // Field texts first, so that the whole text is allocated once.
    QVarLengthArray<QString, 8> fields;
    qsizetype size = 0;
    for (const Seg &s : segs) {
        if (s.kind == Seg::Field) {
            fields.append(fieldText(s.set, s.col));
            size += fields.back().size();
        } else {
            size += s.kind == Seg::Lit || s.kind == Seg::Var ? s.text.size()
                    : s.kind == Seg::Count || s.kind == Seg::Line ? 20 : 1;
        }
    }
    QString out;
    out.reserve(size);
    qsizetype field = 0;
    for (const Seg &s : segs) {
        switch (s.kind) {
        case Seg::Lit:
        case Seg::Var: out += s.text; break;
        case Seg::Field: out += fields[field++]; break;
        case Seg::Count: out += QString::number(m_count); break;
        case Seg::Line: out += QString::number(m_line); break;
        case Seg::Page: out += QChar(kMarkPage); break;
        case Seg::Total: out += QChar(kMarkTotal); break;
        case Seg::PageAbs: out += QChar(kMarkPageAbs); break;
        case Seg::TotalAbs: out += QChar(kMarkTotalAbs); break;
        }
    }
    return out;
}

double Preparer::layoutBand(const CBand &band, QList<PreparedText> &out)
{
    const Band &def = *band.def;
    double height = def.height;
    const qsizetype first = out.size();
    for (const CItem &ci : band.items) {
        const TextItem &item = *ci.def;
        const bool firstOfBand = out.size() == first;
        PreparedText &t = out.emplaceBack();   // filled in place
        t.rect = item.rect;
        t.font = quint16(ci.font);
        t.frame = quint8(item.frame);
        t.align = quint16(int(item.align));
        if (band.stamp)
            t.stamp = band.stamp | (firstOfBand ? PreparedText::kStampStart : 0);
        if (ci.deferred) {
            t.deferred = kDeferred | (item.wordWrap ? kDeferredWrap : 0);
            t.text = evaluate(ci.segs);
        } else {
            int lines = 0;
            if (ci.constant) {
                if (ci.constLines < 0) {
                    ci.constLines = 0;
                    if (!ci.constText.isEmpty())
                        ci.constLaid = m_out->fonts.layoutLines(ci.constText, ci.font, item.rect.width() - 2 * kPadX,
                                                                item.wordWrap, &ci.constLines);
                }
                t.text = ci.constLaid;
                lines = ci.constLines;
            } else {
                QString text = evaluate(ci.segs);
                if (!text.isEmpty())
                    t.text = m_out->fonts.layoutLines(std::move(text), ci.font, item.rect.width() - 2 * kPadX,
                                                      item.wordWrap, &lines);
            }
            if (lines > 0 && item.stretch) {
                if (lines == 1 && ci.oneLineHeight < 0)
                    ci.oneLineHeight = m_out->fonts.linesHeight(ci.font, 1) + 2 * kPadY;
                const double needed = lines == 1 ? ci.oneLineHeight : m_out->fonts.linesHeight(ci.font, lines) + 2 * kPadY;
                if (needed > t.rect.height())
                    t.rect.setHeight(needed);
            }
        }
        if (def.stretch && item.stretch)
            height = qMax(height, t.rect.bottom());
    }
    if (def.stretch) {
        for (qsizetype i = first; i < out.size(); ++i)
            if (band.items.at(i - first).def->stretch)
                out[i].rect.setBottom(height);
    }
    return height;
}

void Preparer::place(QList<PreparedText> &texts, double height)
{
    PreparedPage &page = m_out->pages[size_t(m_page)];
    for (PreparedText &t : texts) {
        t.rect.translate(m_marginLeft, m_y);
        page.texts.append(std::move(t));
    }
    m_y += height;
}

void Preparer::placeRange(qsizetype from, qsizetype to, double height)
{
    QList<PreparedText> &texts = pageTexts();
    for (qsizetype i = from; i < to; ++i)
        texts[i].rect.translate(m_marginLeft, m_y);
    m_y += height;
}

qsizetype Preparer::carryToNewPage(qsizetype from, const CBand *before)
{
    m_carried.clear();   // keeps its room
    {
        QList<PreparedText> &texts = pageTexts();
        for (qsizetype i = from; i < texts.size(); ++i)
            m_carried.append(std::move(texts[i]));
        texts.resize(from);
    }
    newPage(false, false);
    if (before) {
        QList<PreparedText> texts;
        const double h = layoutBand(*before, texts);
        place(texts, h);
    }
    QList<PreparedText> &texts = pageTexts();
    const qsizetype start = texts.size();
    for (PreparedText &t : m_carried)
        texts.append(std::move(t));
    return start;
}

void Preparer::newPage(bool titlePage, bool resetNumbers)
{
    if (m_page >= 0)
        closePage();
    PreparedPage page;
    page.layout = m_layout;
    page.texts.reserve(m_textsPerPage);
    if (!m_out->pages.empty()) {
        const PreparedPage &prev = m_out->pages.back();
        page.run = resetNumbers ? prev.run + 1 : prev.run;
        page.numberInRun = resetNumbers ? 1 : prev.numberInRun + 1;
    }
    m_out->pages.push_back(std::move(page));
    m_page = int(m_out->pages.size()) - 1;
    m_titlePage = titlePage;
    m_pageHasBody = false;
    m_pageHoldsOnlyTitle = false;
    m_lastRowOnPage = -1;
    m_y = m_marginTop;
    const double footer = titlePage || m_pageFooter.empty() ? 0 : m_pageFooter.def->height;
    m_bottom = m_paperHeight - m_marginBottom - footer;
    if (!titlePage && !m_headerAfterTitle)
        placePageHeader();
}

void Preparer::placePageHeader()
{
    if (m_pageHeader.empty())
        return;
    QList<PreparedText> texts;
    const double h = layoutBand(m_pageHeader, texts);
    place(texts, h);
}

void Preparer::startRunHere()
{
    PreparedPage &page = m_out->pages[size_t(m_page)];
    if (m_page == 0) {
        page.run = 0;
        page.numberInRun = 1;
        return;
    }
    const PreparedPage &prev = m_out->pages[size_t(m_page - 1)];
    if (page.run == prev.run) {
        page.run = prev.run + 1;
        page.numberInRun = 1;
    }
}

void Preparer::finishPage()
{
    if (m_titlePage || m_pageFooter.empty())
        return;
    const int saved = m_master >= 0 ? m_row[m_master] : -1;
    if (m_master >= 0 && m_lastRowOnPage >= 0)
        m_row[m_master] = m_lastRowOnPage;
    QList<PreparedText> texts;
    const double h = layoutBand(m_pageFooter, texts);
    m_y = m_paperHeight - m_marginBottom - h;
    place(texts, h);
    if (m_master >= 0)
        m_row[m_master] = saved;
}

void Preparer::ensureBodyPage()
{
    if (m_page < 0 || m_titlePage)
        newPage(false, false);
}

void Preparer::printBand(const CBand &band)
{
    if (band.empty())
        return;
    ensureBodyPage();
    qsizetype first = pageTexts().size();
    const double h = layoutBand(band, pageTexts());
    if (m_y + h > m_bottom + 1e-6 && m_pageHasBody)
        first = carryToNewPage(first);
    placeRange(first, pageTexts().size(), h);
    m_pageHasBody = true;
    m_pageHoldsOnlyTitle = false;
}

void Preparer::openGroup(int level)
{
    CGroup &g = m_groups[level];
    g.count = 0;
    if (g.def->startNewPage) {
        // The first group starts below the report title rather than leaving the title alone
        // on the first page.
        if (m_page < 0 || m_titlePage || (m_pageHasBody && !m_pageHoldsOnlyTitle))
            newPage(false, g.def->resetPageNumbers);
        else if (g.def->resetPageNumbers)
            startRunHere();
    } else {
        ensureBodyPage();
    }
    if (!g.outline.isEmpty()) {
        m_out->outline.append({evaluate(g.outline), level, m_page, m_y});
    }
    printBand(g.header);
}

void Preparer::closeGroup(int level)
{
    const qint64 savedCount = m_count;
    m_count = m_groups[level].count;
    printBand(m_groups[level].footer);
    m_count = savedCount;
}

void Preparer::printDetails(int masterRow)
{
    if (m_detail < 0)
        return;
    const RowSource *ms = m_sets.at(m_master).source;
    QVariant copy;
    const QVariant *key = ms->peek(masterRow, m_masterKeyCol);
    if (!key) {
        copy = ms->value(masterRow, m_masterKeyCol);
        key = &copy;
    }
    const RowSpan span = detailRowsOf(*key);
    if (span.count == 0)
        return;
    const qint64 savedLine = m_line;
    for (int i = 0; i < span.count; ++i) {
        m_row[m_detail] = m_detailRows[size_t(span.first + i)];
        m_line = i + 1;
        // The heading (above the first row) and the row, laid out at the end of the page.
        qsizetype first = pageTexts().size();
        const double hh = (i == 0 && !m_detailHeader.empty()) ? layoutBand(m_detailHeader, pageTexts()) : 0;
        qsizetype dataFirst = pageTexts().size();
        const double hd = m_detailData.empty() ? 0 : layoutBand(m_detailData, pageTexts());
        if (m_y + hh + hd > m_bottom + 1e-6 && m_pageHasBody) {
            // On to a new page, under the heading again when rows went before.
            const qsizetype headerTexts = dataFirst - first;
            first = carryToNewPage(first, i > 0 && !m_detailHeader.empty() ? &m_detailHeader : nullptr);
            dataFirst = first + headerTexts;
        }
        placeRange(first, dataFirst, hh);
        placeRange(dataFirst, pageTexts().size(), hd);
        m_pageHasBody = true;
    }
    printBand(m_detailFooter);
    m_line = savedLine;
}

std::vector<std::vector<int>> Preparer::groupPaths() const
{
    const RowSource *src = m_sets.at(m_master).source;
    const int n = src ? src->rowCount() : 0;
    const size_t levels = size_t(m_groups.size());
    std::vector<std::vector<int>> paths(levels, std::vector<int>(size_t(n), 0));
    QVariant copy;
    for (size_t l = 0; l < levels; ++l) {
        const int col = m_groups[qsizetype(l)].col;
        QHash<QString, int> values;    // the level's values, numbered
        QHash<qint64, int> ids;        // (group above, value) -> group
        std::vector<int> &path = paths[l];
        for (int r = 0; r < n; ++r) {
            const QVariant *v = src->peek(r, col);
            if (!v) {
                copy = src->value(r, col);
                v = &copy;
            }
            const QString text = v->typeId() == QMetaType::QString ? *static_cast<const QString *>(v->constData())
                                                                    : formatValue(*v);
            auto value = values.constFind(text);
            if (value == values.cend())
                value = values.insert(text, int(values.size()));
            const qint64 key = (qint64(l > 0 ? paths[l - 1][size_t(r)] : 0) << 32) | quint32(value.value());
            auto id = ids.constFind(key);
            if (id == ids.cend())
                id = ids.insert(key, int(ids.size()));
            path[size_t(r)] = id.value();
        }
    }
    return paths;
}

QList<int> Preparer::rowOrder(const std::vector<std::vector<int>> &paths) const
{
    const RowSource *src = m_sets.at(m_master).source;
    const int n = src ? src->rowCount() : 0;
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    if (!m_def.gatherGroups || m_groups.isEmpty() || n == 0)
        return order;
    // Groups gathered in order of first appearance, level by level.
    std::stable_sort(order.begin(), order.end(), [&paths](int a, int b) {
        for (const std::vector<int> &level : paths)
            if (level[size_t(a)] != level[size_t(b)])
                return level[size_t(a)] < level[size_t(b)];
        return false;
    });
    return order;
}

void Preparer::resolvePage(size_t pi)
{
    PreparedPage &p = m_out->pages[pi];
    for (PreparedText &t : p.texts) {
        if (!(t.deferred & kDeferred))
            continue;
        QString text = t.text;
        text.replace(QChar(kMarkPage), QString::number(p.numberInRun));
        text.replace(QChar(kMarkTotal), QString::number(m_runSize.value(p.run)));
        text.replace(QChar(kMarkPageAbs), QString::number(pi + 1));
        text.replace(QChar(kMarkTotalAbs), QString::number(m_total));
        int lines = 1;
        t.text = text.isEmpty() ? text
                                : m_out->fonts.layoutLines(text, t.font, t.rect.width() - 2 * kPadX,
                                                           t.deferred & kDeferredWrap, &lines);
        t.deferred = 0;
    }
}

void Preparer::finalizePageNumbers()
{
    auto &pages = m_out->pages;
    m_runSize.clear();
    for (const PreparedPage &p : pages)
        m_runSize[p.run] = qMax(m_runSize.value(p.run), p.numberInRun);
    m_total = int(pages.size());
    for (size_t pi = 0; pi < pages.size(); ++pi)
        resolvePage(pi);
}

// Finishes the current page; when the pages go to a sink, the page is numbered and handed on
// now, and only its numbering stays behind.
void Preparer::closePage()
{
    finishPage();
    PreparedPage &page = m_out->pages[size_t(m_page)];
    m_textsPerPage = qMax(m_textsPerPage, page.texts.size());
    if (!m_sink)
        return;
    resolvePage(size_t(m_page));
    if (*m_sink && !(*m_sink)(page, m_out->fonts))
        throw SinkFailed{};
    page.texts = QList<PreparedText>();
}

void Preparer::compile()
{
    if (m_out)
        return;
    m_out = std::make_shared<PreparedReport>();
    m_out->name = m_def.name;
    m_row = QList<int>(m_sets.size(), 0);
    for (const ReportDataSet &ds : m_sets) {
        QList<bool> legacy;
        if (ds.source)
            for (const QString &c : ds.source->columnNames())
                legacy.append(ds.legacyColumns.contains(c.toUpper()));
        m_legacy.append(legacy);
    }
    m_master = m_def.masterDataSet.isEmpty() ? -1 : setIndex(m_def.masterDataSet);
    if (m_def.detail)
        m_detail = setIndex(m_def.detail->dataSet);

    m_title = compileBand(m_def.title, m_master);
    m_pageHeader = compileBand(m_def.pageHeader, m_master);
    m_pageFooter = compileBand(m_def.pageFooter, m_master);
    m_masterBand = compileBand(m_def.masterData, m_master);
    m_summary = compileBand(m_def.summary, m_master);
    for (const GroupLevel &g : m_def.groups) {
        CGroup cg;
        cg.def = &g;
        cg.col = m_master >= 0 && m_sets.at(m_master).source ? m_sets.at(m_master).source->columnIndex(g.field) : -1;
        if (cg.col < 0)
            throw ReportError(QStringLiteral("Report %1: no group field %2.").arg(m_def.name, g.field));
        cg.header = compileBand(g.header, m_master);
        cg.footer = compileBand(g.footer, m_master);
        cg.outline = compileText(g.outlineText, TextEncoding::Unicode, m_master);
        m_groups.append(cg);
    }
    if (m_detail >= 0) {
        const DetailReport &d = *m_def.detail;
        m_detailHeader = compileBand(d.header, m_detail);
        m_detailData = compileBand(d.data, m_detail);
        m_detailFooter = compileBand(d.footer, m_detail);
        const RowSource *ms = m_sets.at(m_master).source;
        const RowSource *ds = m_sets.at(m_detail).source;
        m_masterKeyCol = ms ? ms->columnIndex(d.masterField) : -1;
        m_detailKeyCol = ds ? ds->columnIndex(d.detailField) : -1;
        if (m_masterKeyCol < 0 || m_detailKeyCol < 0)
            throw ReportError(QStringLiteral("Report %1: detail link %2 = %3 not found.")
                                  .arg(m_def.name, d.masterField, d.detailField));
        indexDetails(*ds);
    }
}

namespace {
// Whole-number values, which print as their decimal digits.
bool wholeNumber(const QVariant &v, qint64 *n)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::UChar:
        if (v.isNull())
            return false;
        *n = v.toLongLong();
        return true;
    default:
        return false;
    }
}
} // namespace

void Preparer::indexDetails(const RowSource &ds)
{
    const int n = ds.rowCount();
    auto keyAt = [&](int r, QVariant &copy) -> const QVariant & {
        if (const QVariant *v = ds.peek(r, m_detailKeyCol))
            return *v;
        copy = ds.value(r, m_detailKeyCol);
        return copy;
    };
    // Numbers when every link value is one.
    std::vector<qint64> numbers(static_cast<size_t>(n));
    m_numericLinks = true;
    QVariant copy;
    for (int r = 0; r < n && m_numericLinks; ++r)
        m_numericLinks = wholeNumber(keyAt(r, copy), &numbers[size_t(r)]);
    m_detailRows.assign(size_t(n), 0);
    // Counts, then each value's place, then the rows in order.
    auto fill = [&](auto &index, auto keyOf) {
        index.reserve(n);
        for (int r = 0; r < n; ++r)
            ++index[keyOf(r)].count;
        int first = 0;
        for (auto it = index.begin(); it != index.end(); ++it) {
            it->first = first;
            first += it->count;
            it->count = 0;
        }
        for (int r = 0; r < n; ++r) {
            RowSpan &s = index[keyOf(r)];
            m_detailRows[size_t(s.first + s.count++)] = r;
        }
    };
    if (m_numericLinks) {
        fill(m_detailByNumber, [&](int r) { return numbers[size_t(r)]; });
    } else {
        std::vector<qint64>().swap(numbers);
        QList<QString> texts;
        texts.reserve(n);
        for (int r = 0; r < n; ++r)
            texts.append(formatValue(keyAt(r, copy)));
        fill(m_detailByText, [&](int r) { return texts.at(r); });
    }
}

Preparer::RowSpan Preparer::detailRowsOf(const QVariant &masterKey) const
{
    qint64 number = 0;
    if (m_numericLinks) {
        if (!wholeNumber(masterKey, &number)) {
            // A link printed otherwise (text, a whole double) matches the number it prints as.
            const QString text = formatValue(masterKey);
            bool ok = false;
            number = text.toLongLong(&ok);
            if (!ok || QString::number(number) != text)
                return {};
        }
        return m_detailByNumber.value(number);
    }
    return m_detailByText.value(formatValue(masterKey));
}

std::shared_ptr<PreparedReport> Preparer::run()
{
    compile();
    const std::vector<std::vector<int>> paths = m_master >= 0 ? groupPaths() : std::vector<std::vector<int>>();
    const QList<int> order = m_master >= 0 ? rowOrder(paths) : QList<int>();
    if (m_master >= 0)
        m_row[m_master] = order.isEmpty() ? -1 : order.front();

    if (!m_title.empty()) {
        // A title that shares its page comes first on it, the page header under it.
        m_headerAfterTitle = !m_def.titleOnOwnPage;
        newPage(m_def.titleOnOwnPage, false);
        QList<PreparedText> texts;
        const double h = layoutBand(m_title, texts);
        place(texts, h);
        if (m_headerAfterTitle) {
            m_headerAfterTitle = false;
            placePageHeader();
        }
        if (!m_def.titleOnOwnPage) {
            m_pageHasBody = true;
            m_pageHoldsOnlyTitle = true;
        }
    }

    const int levels = int(m_groups.size());
    qint64 total = 0;
    for (int i = 0; i < order.size(); ++i) {
        const int row = order.at(i);
        // The outermost level whose group changes here (a group changes with any above it).
        int brk = levels;
        if (i == 0) {
            brk = 0;
        } else {
            for (int l = 0; l < levels; ++l)
                if (paths[size_t(l)][size_t(row)] != paths[size_t(l)][size_t(order.at(i - 1))]) {
                    brk = l;
                    break;
                }
        }
        if (i > 0 && brk < levels) {
            m_row[m_master] = order.at(i - 1);
            for (int l = levels - 1; l >= brk; --l)
                closeGroup(l);
        }
        m_row[m_master] = row;
        for (int l = brk; l < levels; ++l)
            openGroup(l);
        for (CGroup &g : m_groups)
            ++g.count;
        ++total;
        m_line = levels ? m_groups.back().count : total;
        m_count = total;
        printBand(m_masterBand);
        printDetails(row);
        m_lastRowOnPage = row;
    }
    if (!order.isEmpty()) {
        m_row[m_master] = order.back();
        for (int l = levels - 1; l >= 0; --l)
            closeGroup(l);
    }
    m_count = total;
    printBand(m_summary);
    if (m_page >= 0)
        closePage();
    if (!m_sink)
        finalizePageNumbers();
    return m_out;
}

} // namespace

void ReportEngine::addDataSet(const ReportDataSet &set)
{
    for (ReportDataSet &s : m_sets)
        if (s.name.compare(set.name, Qt::CaseInsensitive) == 0) {
            s = set;
            return;
        }
    m_sets.append(set);
}

std::shared_ptr<PreparedReport> ReportEngine::prepare(const ReportDefinition &definition) const
{
    Preparer p(definition, m_sets, m_variables, m_pageLayout);
    return p.run();
}

bool ReportEngine::preparePages(const ReportDefinition &definition, const PageSink &sink) const
{
    return preparePages(definition, sink, false);
}

bool ReportEngine::preparePages(const ReportDefinition &definition, const PageSink &sink, bool borrowCells) const
{
    Preparer p(definition, m_sets, m_variables, m_pageLayout, &sink);
    p.setBorrowCells(borrowCells);
    if (p.needsTotals()) {
        // Page counts are shown: a first pass lays the pages out only to count them.
        const PageSink count;
        Preparer counter(definition, m_sets, m_variables, m_pageLayout, &count);
        const auto counted = counter.run();
        QHash<int, int> runSize;
        for (const PreparedPage &page : counted->pages)
            runSize[page.run] = qMax(runSize.value(page.run), page.numberInRun);
        p.setTotals(std::move(runSize), counted->pageCount());
    }
    try {
        p.run();
    } catch (const SinkFailed &) {
        return false;
    }
    return true;
}

bool ReportEngine::writePdf(const ReportDefinition &definition, QIODevice &out, const PdfSettings &settings,
                            QString *error) const
{
    // Every page given to the writer is let go before it returns (when finished, or when
    // the writer is destroyed): the pages may borrow the texts of the data sets' cells.
    PdfWriter writer(&out, settings);
    const bool written = preparePages(
        definition, [&writer](const PreparedPage &page, const FontTable &fonts) { return writer.addPage(page, fonts); },
        true);
    if (written && writer.finish())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

bool ReportEngine::exportPdf(const ReportDefinition &definition, const QString &fileName, const PdfSettings &settings,
                             QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString why;
    if (!writePdf(definition, file, settings, &why) || !file.commit()) {
        if (error)
            *error = why.isEmpty() ? file.errorString() : why;
        return false;
    }
    return true;
}

} // namespace zvk::report
