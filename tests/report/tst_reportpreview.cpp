// The modal preview under the offscreen platform: page-width zoom, navigation, outline, find,
// and its print / page setup / PDF export through replaceable dialog services.

#include "ReportFixture.h"
#include "ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

using namespace zvk::report;

// Tests ReportPreview on a report prepared from fixture rows held by the test object. Child
// widgets are found by object name, and the preview's slots are called directly. PreviewServices
// replaces the file, error, print and page setup dialogs with lambdas, so export and printing run
// without user input. setRegenerate lets page setup prepare the report again with the new layout.
class TestReportPreview : public QObject {
    Q_OBJECT

    TableRowSource m_fam = fixture::families(40);
    TableRowSource m_mem = fixture::members(45);

    // An empty optional is passed on to setPageLayout unchanged. The data sets point at the member
    // sources, which live as long as the test object.
    std::shared_ptr<PreparedReport> prepare(std::optional<QPageLayout> layout = {})
    {
        ReportEngine engine;
        engine.addDataSet(fixture::familySet(&m_fam));
        engine.addDataSet(fixture::memberSet(&m_mem));
        engine.setPageLayout(layout);
        return engine.prepare(fixture::definition());
    }

private slots:
    void opensAtPageWidthAndNavigates()
    {
        ReportPreview preview(prepare());
        preview.resize(1000, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        ReportPageView *view = preview.pageView();
        QCOMPARE(view->zoomMode(), ReportPageView::ZoomMode::PageWidth);
        // Page width in pixels is the zoom times the screen dots per millimetre (DPI / 25.4) times
        // 297 mm. In page width mode it must fit the viewport while filling more than 80% of it.
        const double pageWidthPx = view->zoom() * view->logicalDpiX() / 25.4 * 297.0;
        QVERIFY(pageWidthPx <= view->viewport()->width());
        QVERIFY(pageWidthPx > view->viewport()->width() * 0.8);

        auto *spin = preview.findChild<QSpinBox *>("sbPage");
        const int pages = preview.report()->pageCount();
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->maximum(), pages);
        // The view's currentPage counts from 0 and the spin box counts from 1, so the second page
        // is index 1 and value 2.
        preview.nextPage();
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(spin->value(), 2);
        preview.lastPage();
        QCOMPARE(view->currentPage(), pages - 1);
        preview.firstPage();
        QCOMPARE(spin->value(), 1);

        // Zoom to 200% keeps the page in view and leaves page width mode.
        auto *zoom = preview.findChild<QComboBox *>("cbZoom");
        preview.nextPage();
        zoom->setCurrentIndex(zoom->findText("200%"));
        // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the
        // signal is emitted by hand to run the preview's zoom handler.
        emit zoom->activated(zoom->currentIndex());
        QCOMPARE(view->zoomMode(), ReportPageView::ZoomMode::Fixed);
        QCOMPARE(view->zoom(), 2.0);
        QCOMPARE(view->currentPage(), 1);
    }

    void outlineAndFind()
    {
        ReportPreview preview(prepare());
        preview.show();
        auto *outline = preview.findChild<QTreeWidget *>("tvOutline");
        // Two districts at the top level. The first holds the postal codes 0101 and 0102, and the
        // second holds 0179.
        QCOMPARE(outline->topLevelItemCount(), 2);
        QCOMPARE(outline->topLevelItem(0)->text(0), QStringLiteral("გლდანი"));
        QCOMPARE(outline->topLevelItem(0)->childCount(), 2);
        QCOMPARE(outline->topLevelItem(1)->child(0)->text(0), QStringLiteral("0179"));
        // Clicking an outline entry goes to its page.
        QTreeWidgetItem *vake = outline->topLevelItem(1)->child(0);
        emit outline->itemClicked(vake, 0);
        // Each outline item stores its page index under Qt::UserRole, and clicking it must move
        // the view to that page.
        QCOMPARE(preview.pageView()->currentPage(), vake->data(0, Qt::UserRole).toInt());

        auto *find = preview.findChild<QLineEdit *>("edFind");
        find->setText(QStringLiteral("ქუჩა 43"));     // a family of 0179, on the last page
        QVERIFY(preview.findNext());
        QCOMPARE(preview.pageView()->currentPage(), preview.report()->pageCount() - 1);
        find->setText(QStringLiteral("no such text"));
        QVERIFY(!preview.findNext());
    }

    void exportPrintAndPageSetup()
    {
        QTemporaryDir dir;
        ReportPreview preview(prepare());
        preview.setPdfSettings({"T", "A", "ZVK Generation", "ZVK"});
        QString askedFor;
        QStringList errors;
        PreviewServices s;
        // The answer has no extension; the export is then read back from out.pdf.
        QString answer = dir.filePath("out");   // the extension is added
        s.saveFileName = [&](QWidget *, const QString &, const QString &suggested, const QString &) {
            askedFor = suggested;
            return answer;
        };
        s.showError = [&](QWidget *, const QString &text) { errors << text; };
        // Sends the printer output to a PDF file so that the printed pages can be read back and
        // counted.
        s.printDialog = [&](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath("printed.pdf"));
            return true;
        };
        s.pageSetupDialog = [&](QWidget *, QPrinter &printer) {
            printer.setPageOrientation(QPageLayout::Portrait);
            return true;
        };
        preview.setServices(s);
        preview.setRegenerate([this](const QPageLayout &layout) { return prepare(layout); });

        QVERIFY(preview.exportPdf());
        QCOMPARE(askedFor, QStringLiteral("fixture.pdf"));
        QVERIFY(fixture::pdfInfo(dir.filePath("out.pdf")).contains("ZVK Generation"));
        QCOMPARE(fixture::pdfPages(dir.filePath("out.pdf")).size(), preview.report()->pageCount());

        // An empty file name counts as a cancel: export returns false and no error is added, so
        // only the unwritable path below adds to errors.
        answer.clear();   // cancelled
        QVERIFY(!preview.exportPdf());

        answer = "/nonexistent-dir/x.pdf";
        QVERIFY(!preview.exportPdf());
        QCOMPARE(errors.size(), 1);

        QVERIFY(preview.print());
        const QStringList printed = fixture::pdfPages(dir.filePath("printed.pdf"));
        QCOMPARE(printed.size(), preview.report()->pageCount());
        QVERIFY(printed.at(1).contains(QStringLiteral("საფოსტო ინდექსი: 0101")));

        const int landscapePages = preview.report()->pageCount();
        // Page setup switches the printer to portrait, and the report is prepared again through
        // the regenerate callback. The page count bound is deliberately loose.
        QVERIFY(preview.pageSetup());
        QCOMPARE(preview.report()->pages.front().layout.orientation(), QPageLayout::Portrait);
        QVERIFY(preview.report()->pageCount() <= landscapePages + 10);
    }
};

int main(int argc, char **argv)
{
    // Any platform already set in the environment is left in place.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestReportPreview t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reportpreview.moc"
