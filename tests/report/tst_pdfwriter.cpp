// The report's own PDF writer and the page-by-page preparation behind it: the pages handed
// on as they are laid out are the pages the preview shows, and the PDF written from them
// reads back (pdftotext, pdffonts, qpdf) with Georgian text, embedded font subsets and every
// text where the preview puts it.

#include "PdfWriter.h"
#include "ReportFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest>

using namespace zvk::report;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A device that takes `room` bytes and then fails, as a full disk does.
class FullDevice : public QBuffer {
public:
    explicit FullDevice(qint64 room) : m_room(room) {}
protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (size() + len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, len);
    }
private:
    qint64 m_room;
};

// A source that makes each value as it is asked for (holds nothing in place to read): every
// text is a new one, let go as soon as the reader drops it.
class CopyingSource : public RowSource {
public:
    explicit CopyingSource(const RowSource *inner) : m_inner(inner) {}
    QStringList columnNames() const override { return m_inner->columnNames(); }
    int rowCount() const override { return m_inner->rowCount(); }
    QVariant value(int row, int column) const override
    {
        const QVariant v = m_inner->value(row, column);
        if (v.typeId() != QMetaType::QString)
            return v;
        const QString text = v.toString();
        return QString(text.constData(), text.size());
    }
private:
    const RowSource *m_inner;
};

} // namespace

class TestPdfWriter : public QObject {
    Q_OBJECT

private:
    TableRowSource m_fam, m_mem;

    ReportEngine engine(int zip0101Rows)
    {
        m_fam = fixture::families(zip0101Rows);
        m_mem = fixture::members(m_fam.rowCount());
        ReportEngine e;
        e.addDataSet(fixture::familySet(&m_fam));
        e.addDataSet(fixture::memberSet(&m_mem));
        return e;
    }

private slots:
    // Pages handed on one by one are those prepare() holds, numbered alike (the fixture's
    // footer shows page counts, which takes a counting pass), and the sink keeps none.
    void streamedPagesAreThePreparedOnes_data()
    {
        QTest::addColumn<int>("zip0101Rows");
        QTest::newRow("one page per group") << 3;
        QTest::newRow("groups over several pages") << 60;
    }
    void streamedPagesAreThePreparedOnes()
    {
        QFETCH(int, zip0101Rows);
        const ReportEngine e = engine(zip0101Rows);
        const auto held = e.prepare(fixture::definition());
        QStringList streamed;
        QList<QList<QRectF>> rects;
        QVERIFY(e.preparePages(fixture::definition(), [&](const PreparedPage &page, const FontTable &) {
            PreparedReport one;
            one.pages.push_back(page);
            streamed.append(one.pageText(0));
            QList<QRectF> r;
            for (const PreparedText &t : page.texts)
                r.append(t.rect);
            rects.append(r);
            return true;
        }));
        QCOMPARE(streamed.size(), held->pageCount());
        for (int i = 0; i < held->pageCount(); ++i) {
            QCOMPARE(streamed.at(i), held->pageText(i));
            QList<QRectF> r;
            for (const PreparedText &t : held->pages[size_t(i)].texts)
                r.append(t.rect);
            QCOMPARE(rects.at(i), r);
        }
        QVERIFY(streamed.last().contains(QStringLiteral("გვერდი")));
    }

    // The streamed PDF: one page per prepared page, Georgian text and page numbers readable,
    // fonts embedded as subsets with a Unicode map, a sound file structure.
    void streamedPdfReadsBack()
    {
        const ReportEngine e = engine(3);
        QTemporaryDir dir;
        const QString file = dir.filePath("gen.pdf");
        QString error;
        QVERIFY2(e.exportPdf(fixture::definition(), file, {"V3 generation", "A", "ZVK Generation", "ZVK"}, &error),
                 qPrintable(error));
        const QStringList pages = fixture::pdfPages(file);
        QCOMPARE(pages.size(), 4);
        QCOMPARE(pages.at(0).trimmed(), QStringLiteral("თბილისი"));
        QVERIFY(pages.at(1).contains(QStringLiteral("საფოსტო ინდექსი: 0101")));
        QVERIFY(pages.at(1).contains(QStringLiteral("1 გვერდი (1/1, 2/4)")));
        QVERIFY(pages.at(1).contains(QStringLiteral("member 2: 02000000001 გიორგი")));
        QVERIFY(pages.at(3).contains(QStringLiteral("სულ თბილისი: 8")));
        const QString meta = fixture::pdfInfo(file);
        QVERIFY(meta.contains(QRegularExpression("Title:\\s+V3 generation")));
        QVERIFY(meta.contains(QRegularExpression("Subject:\\s+ZVK Generation")));

        const QStringList fonts = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &f : fonts)
            QVERIFY2(f.contains(QRegularExpression("^[A-Z]{6}\\+\\S+\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes")),
                     qPrintable(f));
        if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
            QProcess check;
            check.start("qpdf", {"--check", file});
            QVERIFY(check.waitForFinished(60000));
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }
    }

    // The writer reads cells in place where the source holds them and copies otherwise: the
    // document reads the same either way.
    void cellsCopiedOrInPlaceReadAlike()
    {
        const ReportEngine inPlace = engine(3);
        const CopyingSource fam(&m_fam), mem(&m_mem);
        ReportEngine copied;
        copied.addDataSet(fixture::familySet(&fam));
        copied.addDataSet(fixture::memberSet(&mem));
        QTemporaryDir dir;
        QVERIFY(inPlace.exportPdf(fixture::definition(), dir.filePath("a.pdf"), {}));
        QVERIFY(copied.exportPdf(fixture::definition(), dir.filePath("b.pdf"), {}));
        const QStringList a = fixture::pdfPages(dir.filePath("a.pdf")), b = fixture::pdfPages(dir.filePath("b.pdf"));
        QCOMPARE(a.size(), 4);
        QCOMPARE(b, a);
        QVERIFY(a.at(1).contains(QStringLiteral("member 2: 02000000001 გიორგი")));
    }

    // Every word sits where the preview paints its text: inside the text's box on the page.
    void wordsWhereThePreviewPutsThem()
    {
        const ReportEngine e = engine(3);
        const auto rep = e.prepare(fixture::definition());
        QTemporaryDir dir;
        const QString file = dir.filePath("gen.pdf");
        QVERIFY(rep->exportPdf(file, {}));
        const QString html = run("pdftotext", {"-bbox", "-f", "2", "-l", "2", file, "-"});
        static const QRegularExpression wordRe(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
        const double mmPerPt = 25.4 / 72;
        int checked = 0;
        for (const PreparedText &t : rep->pages[1].texts) {
            const QString first = t.text.section(QRegularExpression("\\s"), 0, 0);
            if (first.isEmpty())
                continue;
            bool found = false;
            for (auto it = wordRe.globalMatch(html); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(5) != first)
                    continue;
                const QRectF word(QPointF(m.captured(1).toDouble() * mmPerPt, m.captured(2).toDouble() * mmPerPt),
                                  QPointF(m.captured(3).toDouble() * mmPerPt, m.captured(4).toDouble() * mmPerPt));
                if (t.rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word))
                    found = true;
            }
            QVERIFY2(found, qPrintable(first));
            ++checked;
        }
        QVERIFY(checked >= 5);
    }

    // Drawn as Qt's painter draws the pages (the preview's way): the same pixels, within
    // what smoothing changes; repeated headings and frames come out where they belong.
    void drawnAsThePainterDraws()
    {
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            QSKIP("pdftoppm is not installed");
        const ReportEngine e = engine(60);
        const auto rep = e.prepare(fixture::definition());
        QTemporaryDir dir;
        QVERIFY(rep->exportPdf(dir.filePath("own.pdf"), {}));
        {
            QPdfWriter qt(dir.filePath("qt.pdf"));
            qt.setResolution(1200);
            QVERIFY(rep->render(qt));
        }
        for (const int page : {2, 3}) {
            QImage images[2];
            const char *names[2] = {"own", "qt"};
            for (int k = 0; k < 2; ++k) {
                const QString base = dir.filePath(QString::fromLatin1(names[k]));
                run("pdftoppm", {"-r", "60", "-gray", "-singlefile", "-f", QString::number(page), "-l", QString::number(page),
                                 "-png", base + ".pdf", base});
                images[k] = QImage(base + ".png").convertToFormat(QImage::Format_Grayscale8);
                QVERIFY(!images[k].isNull());
            }
            // Qt's writer rounds the paper to whole points: a pixel row or column may differ.
            QVERIFY(qAbs(images[0].width() - images[1].width()) <= 1 && qAbs(images[0].height() - images[1].height()) <= 1);
            const QSize common = images[0].size().boundedTo(images[1].size());
            int differing = 0, inked = 0;
            for (int y = 0; y < common.height(); ++y) {
                const uchar *a = images[0].constScanLine(y), *b = images[1].constScanLine(y);
                for (int x = 0; x < common.width(); ++x) {
                    differing += qAbs(int(a[x]) - int(b[x])) > 128;
                    inked += b[x] < 128;
                }
            }
            QVERIFY(inked > 1000);
            QVERIFY2(differing < inked / 50, qPrintable(QString("%1 of %2").arg(differing).arg(inked)));
        }
        // A repeated heading is on the page every time it was printed.
        const QStringList pages = fixture::pdfPages(dir.filePath("own.pdf"));
        for (int p = 0; p < rep->pageCount(); ++p)
            QCOMPARE(pages.at(p).count(QStringLiteral("პირადი #")), rep->pageText(p).count(QStringLiteral("პირადი #")));
    }

    // Text that needs shaping (a combining accent, right-to-left letters) and text in a font
    // that lacks some letters still comes out readable.
    void shapedText()
    {
        ReportDefinition d;
        d.name = "shaped";
        d.titleOnOwnPage = false;
        d.title.height = 30;
        d.title.items.append({QRectF(0, 0, 200, 8), QStringLiteral("Cafe\u0301 ნინო")});
        d.title.items.append({QRectF(0, 10, 200, 8), QStringLiteral("שלום 123")});
        d.title.items.append({QRectF(0, 20, 200, 8), QStringLiteral("tab\there")});
        const auto rep = ReportEngine().prepare(d);
        QTemporaryDir dir;
        const QString file = dir.filePath("shaped.pdf");
        QVERIFY(rep->exportPdf(file, {}));
        const QString text = fixture::pdfPages(file).join('\f').normalized(QString::NormalizationForm_C);
        QVERIFY2(text.contains(QStringLiteral("Café ნინო")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("123")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("here")), qPrintable(text));
    }

    // A device that fails part-way: the export says so, with the device's reason, both when
    // the pages are held and when they are written as laid out.
    void writeFailureReported()
    {
        const ReportEngine e = engine(60);
        QString error;
        FullDevice full(4000);
        full.open(QIODevice::WriteOnly);
        QVERIFY(!e.writePdf(fixture::definition(), full, {}, &error));
        QCOMPARE(error, QStringLiteral("No space left on device"));

        FullDevice full2(4000);
        full2.open(QIODevice::WriteOnly);
        error.clear();
        QVERIFY(!e.prepare(fixture::definition())->writePdf(full2, {}, &error));
        QVERIFY(!error.isEmpty());

        QVERIFY(!e.exportPdf(fixture::definition(), "/nonexistent-dir/x.pdf", {}, &error));
        QVERIFY(!QFile::exists("/nonexistent-dir/x.pdf"));
    }

    // No pages at all still makes a valid document of one blank page.
    void emptyDocument()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PdfWriter writer(&buffer, {});
        QVERIFY(writer.finish());
        QTemporaryDir dir;
        QFile f(dir.filePath("empty.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(buffer.data());
        f.close();
        QVERIFY(fixture::pdfInfo(f.fileName()).contains(QRegularExpression("Pages:\\s+1")));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestPdfWriter t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pdfwriter.moc"
