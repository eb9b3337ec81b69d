/*
 * A modal preview dialog that shows a PreparedReport as a vertical strip of pages and lets the
 * user zoom, page through it, search its text, jump from an outline, print it, export it to PDF
 * and change its page setup. ReportPageView computes one pixel rectangle per page from the page
 * sizes in millimetres and the zoom, paints only the pages that intersect the exposed area, and
 * reports the page at the top of the view through currentPageChanged, which fires only when that
 * page changes. ReportPreview builds the toolbar, outline tree and view, and keeps the page spin
 * box in step with the view through that signal. All dialogs go through the PreviewServices
 * callbacks, and page setup rebuilds the report through m_regenerate.
 */
#include "ReportPreview.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPaintEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zvk::report {

namespace {
constexpr int kGap = 12;        // pixels between pages and around them
// These bounds clamp both an explicit zoom and the zoom fitted in relayout(); they are scale
// factors applied to the screen's logical DPI.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
} // namespace

// The one place where the preview's dialogs are made; applications pass their own.
PreviewServices defaultPreviewServices()
{
    // Every member is a std::function; the preview tests each for emptiness before using it, so a
    // set without some of them disables the matching action.
    PreviewServices s;
    s.saveFileName = [](QWidget *parent, const QString &caption, const QString &suggested, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    };
    s.showError = [](QWidget *parent, const QString &text) { QMessageBox::critical(parent, QString(), text); };
    // The dialog edits the caller's printer in place; only Accepted counts as true, so a cancel
    // leaves the printer's settings unused.
    s.printDialog = [](QWidget *parent, QPrinter &printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    s.pageSetupDialog = [](QWidget *parent, QPrinter &printer) {
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return s;
}

// ---------------------------------------------------------------------------------------------

ReportPageView::ReportPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pageView"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

// The highlight and cached page are reset first; relayout() must run before the scroll bar is set
// to 0 so that its range already fits the new pages. The final emit is unconditional, so listeners
// learn the page (-1 for no pages) even when it is unchanged.
void ReportPageView::setReport(std::shared_ptr<const PreparedReport> report)
{
    m_report = std::move(report);
    m_highlightPage = -1;
    m_lastPage = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    emit currentPageChanged(currentPage());
}

// For example, zoom 1 at 96 logical DPI gives 96 / 25.4 ≈ 3.78 pixels per millimetre, so a 210 mm
// wide page is about 794 pixels wide.
double ReportPageView::pixelsPerMm() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

void ReportPageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    relayout();
}

// The current page is read before relayout() moves every page's top, and the view returns to that
// page afterwards. Switching to Fixed stops a later resize from refitting the zoom.
void ReportPageView::setZoom(double factor)
{
    const int page = currentPage();
    m_mode = ZoomMode::Fixed;
    m_zoom = qBound(kMinZoom, factor, kMaxZoom);
    relayout();
    goToPage(page);
}

// In the fitted modes the zoom is recomputed from the widest (and, for WholePage, the tallest)
// page. Pages are then stacked top to bottom with kGap before each one and after the last.
void ReportPageView::relayout()
{
    m_pageRects.clear();
    const double dpmm = logicalDpiX() / 25.4;
    if (m_report && m_report->pageCount() > 0 && m_mode != ZoomMode::Fixed) {
        double maxW = 0, maxH = 0;
        for (int i = 0; i < m_report->pageCount(); ++i) {
            const QSizeF s = m_report->pageSizeMm(i);
            maxW = qMax(maxW, s.width());
            maxH = qMax(maxH, s.height());
        }
        // The scroll bar's hinted width is subtracted whether it is shown or not, so the fit does
        // not depend on its visibility. Example: a 900 px viewport with a 17 px bar leaves 859 px;
        // a 210 mm page at 96 DPI is 793.7 px at zoom 1, so z ≈ 1.08.
        const double availW = qMax(50, viewport()->width() - 2 * kGap - verticalScrollBar()->sizeHint().width());
        const double availH = qMax(50, viewport()->height() - 2 * kGap);
        double z = availW / (maxW * dpmm);
        if (m_mode == ZoomMode::WholePage)
            z = qMin(z, availH / (maxH * dpmm));
        m_zoom = qBound(kMinZoom, z, kMaxZoom);
    }
    const double ppm = pixelsPerMm();
    int y = kGap;
    int maxWidth = 0;
    if (m_report) {
        for (int i = 0; i < m_report->pageCount(); ++i) {
            const QSizeF s = m_report->pageSizeMm(i);
            const QSize px(qRound(s.width() * ppm), qRound(s.height() * ppm));
            m_pageRects.append(QRect(QPoint(0, y), px));
            y += px.height() + kGap;
            maxWidth = qMax(maxWidth, px.width());
        }
    }
    m_contentSize = QSize(maxWidth + 2 * kGap, y);
    // Each page is centred in the wider of the content and the viewport. Example: with a 1000 px
    // viewport and a 794 px page, its left edge lands at 103.
    for (QRect &r : m_pageRects)
        r.moveLeft((qMax(m_contentSize.width(), viewport()->width()) - r.width()) / 2);
    horizontalScrollBar()->setRange(0, qMax(0, m_contentSize.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, m_contentSize.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
    // zoomChanged is emitted on every relayout, including ones where the zoom stays the same.
    emit zoomChanged(m_zoom);
    notifyPage();
}

// m_lastPage caches the last reported page, so scrolling within one page emits nothing.
void ReportPageView::notifyPage()
{
    const int now = currentPage();
    if (now != m_lastPage) {
        m_lastPage = now;
        emit currentPageChanged(now);
    }
}

// QList::value gives a null QRect for an index outside the pages.
QRect ReportPageView::pageRect(int page) const
{
    return m_pageRects.value(page);
}

// Returns the first page whose bottom plus the gap reaches just below the top of the view.
// Example: page 0 spans 12 to 1134; at scroll value 1140 the probe is 1153 and 1134 + 12 falls
// short, so page 1 is current.
int ReportPageView::currentPage() const
{
    if (m_pageRects.isEmpty())
        return -1;
    // The page at the top of the view; at the very end of the document, the last page.
    const QScrollBar *bar = verticalScrollBar();
    // A short last page can never reach the top, so the end of the range counts as the last page.
    // The maximum() > 0 test keeps a document that fits entirely from always reporting its last
    // page.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        return int(m_pageRects.size()) - 1;
    const int probe = bar->value() + kGap + 1;
    for (int i = 0; i < m_pageRects.size(); ++i)
        if (m_pageRects.at(i).bottom() + kGap >= probe)
            return i;
    return int(m_pageRects.size()) - 1;
}

// The page is clamped into range, and then the view scrolls so that its top sits kGap below the
// top of the viewport, plus yMm converted to pixels. The scroll bar clamps the value to its own
// range. notifyPage() is called here because setting the current value again does not scroll.
void ReportPageView::goToPage(int page, double yMm)
{
    if (m_pageRects.isEmpty())
        return;
    page = qBound(0, page, int(m_pageRects.size()) - 1);
    verticalScrollBar()->setValue(m_pageRects.at(page).top() - kGap + qRound(yMm * pixelsPerMm()));
    notifyPage();
}

// The rectangle is in millimetres from the page's corner; a page of -1 matches no page and so
// hides the highlight.
void ReportPageView::setHighlight(int page, const QRectF &rectMm)
{
    m_highlightPage = page;
    m_highlight = rectMm;
    viewport()->update();
}

// The exposed area is moved into content coordinates so that off-screen pages are skipped. Each
// page gets a 3 px shadow, then white paper, then its contents clipped to the page and drawn from
// its origin at the current scale. The translucent highlight is drawn last, over the text.
void ReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    if (!m_report)
        return;
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = event->rect().translated(offset);
    const double ppm = pixelsPerMm();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < m_pageRects.size(); ++i) {
        const QRect r = m_pageRects.at(i);
        if (!r.intersects(visible))
            continue;
        const QRect onScreen = r.translated(-offset);
        p.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 60));
        p.fillRect(onScreen, Qt::white);
        p.save();
        p.setClipRect(onScreen);
        p.translate(onScreen.topLeft());
        m_report->paintPage(p, i, ppm);
        if (i == m_highlightPage) {
            const QRectF h(m_highlight.x() * ppm, m_highlight.y() * ppm, m_highlight.width() * ppm,
                           m_highlight.height() * ppm);
            p.fillRect(h, QColor(255, 200, 0, 90));
        }
        p.restore();
    }
}

void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // -1 (no page reported yet) becomes page 0. Only the fitted modes re-scroll, because in Fixed
    // mode the vertical page positions do not change on resize.
    const int page = qMax(0, m_lastPage);
    relayout();
    if (m_mode != ZoomMode::Fixed && page >= 0)
        goToPage(page);
}

void ReportPageView::scrollContentsBy(int dx, int dy)
{
    // Only the existing pixels are shifted; Qt repaints the strip this exposes.
    viewport()->scroll(dx, dy);
    notifyPage();
}

void ReportPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each event zooms one step by its sign alone (1.25 in, 0.8 out, which undo each other); a
        // zero vertical delta counts as out. setZoom() keeps the current page in view.
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// ---------------------------------------------------------------------------------------------

ReportPreview::ReportPreview(std::shared_ptr<PreparedReport> report, QWidget *parent)
    : QDialog(parent), m_services(defaultPreviewServices())
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(tr("Preview"));
    setModal(true);
    setSizeGripEnabled(true);
    resize(1100, 800);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbPreview"));
    // The slot may be a lambda or a member pointer. Connecting with `this` as the context drops
    // the connection when the dialog is destroyed.
    auto addAction = [&](const char *name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAction("acPrint", tr("Print"), QKeySequence::Print, [this] { print(); });
    addAction("acExportPdf", tr("PDF"), QKeySequence(), [this] { exportPdf(); });
    addAction("acPageSetup", tr("Page setup"), QKeySequence(), [this] { pageSetup(); });
    tools->addSeparator();
    // The outline toggle is built by hand because it is checkable and reacts to toggled, not
    // triggered.
    QAction *outlineToggle = tools->addAction(tr("Outline"));
    outlineToggle->setObjectName(QStringLiteral("acOutline"));
    outlineToggle->setCheckable(true);
    outlineToggle->setChecked(true);
    tools->addSeparator();
    addAction("acZoomOut", tr("-"), QKeySequence::ZoomOut, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    m_zoom->setEditable(false);
    // The item data -1 and -2 mark the two fitted modes; every other item stores the zoom factor
    // itself, e.g. 0.75 for 75%.
    m_zoom->addItem(tr("Page width"), -1.0);
    m_zoom->addItem(tr("Whole page"), -2.0);
    for (int z : {50, 75, 100, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    tools->addWidget(m_zoom);
    addAction("acZoomIn", tr("+"), QKeySequence::ZoomIn, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    tools->addSeparator();
    addAction("acFirst", tr("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportPreview::firstPage);
    addAction("acPrior", tr("<"), QKeySequence(), &ReportPreview::priorPage);
    m_page = new QSpinBox(this);
    m_page->setObjectName(QStringLiteral("sbPage"));
    // The spin box counts from 1, while the view's pages count from 0.
    m_page->setMinimum(1);
    tools->addWidget(m_page);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("lbPageCount"));
    tools->addWidget(m_pageCount);
    addAction("acNext", tr(">"), QKeySequence(), &ReportPreview::nextPage);
    addAction("acLast", tr(">|"), QKeySequence(Qt::CTRL | Qt::Key_End), &ReportPreview::lastPage);
    tools->addSeparator();
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("edFind"));
    m_find->setPlaceholderText(tr("Find"));
    m_find->setMaximumWidth(200);
    tools->addWidget(m_find);
    addAction("acFind", tr("Find next"), QKeySequence::FindNext, [this] { findNext(); });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(); });
    tools->addSeparator();
    addAction("acClose", tr("Close"), QKeySequence(), &QDialog::accept);

    m_splitter = new QSplitter(this);
    m_outline = new QTreeWidget(m_splitter);
    m_outline->setObjectName(QStringLiteral("tvOutline"));
    m_outline->setHeaderHidden(true);
    m_view = new ReportPageView(m_splitter);
    // Only the page view stretches, so the outline keeps its width when the dialog is resized.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({200, 900});
    connect(outlineToggle, &QAction::toggled, m_outline, &QWidget::setVisible);
    // A click jumps as well as activation, which covers Enter and double click.
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { outlineActivated(item); });
    connect(m_outline, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { outlineActivated(item); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_splitter, 1);

    // activated fires only on a user choice, so setting the zoom from code does not loop back
    // here.
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        const double z = m_zoom->itemData(index).toDouble();
        if (z == -1.0)
            m_view->setZoomMode(ReportPageView::ZoomMode::PageWidth);
        else if (z == -2.0)
            m_view->setZoomMode(ReportPageView::ZoomMode::WholePage);
        else
            m_view->setZoom(z);
    });
    connect(m_view, &ReportPageView::currentPageChanged, this, &ReportPreview::updatePageControls);
    // The value is turned into a 0-based index; goToPage() clamps it into range.
    connect(m_page, &QSpinBox::editingFinished, this, [this] { m_view->goToPage(m_page->value() - 1); });

    // This runs last because setReport() uses the spin box, the label, the view and the outline,
    // all created above.
    setReport(std::move(report));
}

void ReportPreview::setReport(std::shared_ptr<PreparedReport> report)
{
    // The find state is cleared so that the next search runs on the new report rather than reusing
    // old hits.
    m_report = std::move(report);
    m_hits.clear();
    m_hitIndex = -1;
    m_lastFind.clear();
    const int n = m_report ? m_report->pageCount() : 0;
    // The maximum stays at least 1 to match the minimum, even for a report with no pages.
    m_page->setMaximum(qMax(1, n));
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(n));
    if (m_report && !m_report->name.isEmpty())
        setWindowTitle(tr("Preview") + QStringLiteral(" - ") + m_report->name);
    m_view->setReport(m_report);
    fillOutline();
    updatePageControls(m_view->currentPage());
}

// `parents` holds the latest item at each level. For levels 0,1,1,0 the second entry hangs under
// the first, the third entry replaces the second on the stack, and the fourth entry trims the
// stack to empty and becomes top-level. A negative level also trims everything and becomes
// top-level.
void ReportPreview::fillOutline()
{
    m_outline->clear();
    if (!m_report)
        return;
    QList<QTreeWidgetItem *> parents;
    for (const OutlineEntry &e : m_report->outline) {
        while (parents.size() > e.level)
            parents.removeLast();
        QTreeWidgetItem *item = parents.isEmpty() ? new QTreeWidgetItem(m_outline)
                                                  : new QTreeWidgetItem(parents.last());
        item->setText(0, e.text);
        item->setData(0, Qt::UserRole, e.page);
        item->setData(0, Qt::UserRole + 1, e.y);
        while (parents.size() < e.level)
            parents.append(item);   // a level skipped: hang deeper entries here
        parents.append(item);
    }
    // This only ever shows the outline, when it is already visible or has entries; it never hides
    // it.
    m_outline->setVisible(m_outline->isVisible() || m_outline->topLevelItemCount() > 0);
}

void ReportPreview::outlineActivated(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The jump goes to the top of the item's page, with an offset of 0.
    m_view->goToPage(item->data(0, Qt::UserRole).toInt(), 0);
}

void ReportPreview::updatePageControls(int page)
{
    // The spin box's signals are blocked while it follows the view, so this change made from code
    // triggers no handlers. A page of -1 gives 0, which the minimum raises to 1.
    const QSignalBlocker block(m_page);
    m_page->setValue(page + 1);
}

// These rely on goToPage() clamping, so Prior on the first page and Next on the last page stay
// where they are.
void ReportPreview::firstPage() { m_view->goToPage(0); }
void ReportPreview::priorPage() { m_view->goToPage(m_view->currentPage() - 1); }
void ReportPreview::nextPage() { m_view->goToPage(m_view->currentPage() + 1); }
void ReportPreview::lastPage() { m_view->goToPage(m_report ? m_report->pageCount() - 1 : 0); }

// The hits are searched again only when the trimmed text changes; repeating the same text steps
// through them and wraps. Example: with 3 hits the index goes 0, 1, 2, 0.
bool ReportPreview::findNext()
{
    const QString needle = m_find->text().trimmed();
    if (needle.isEmpty() || !m_report)
        return false;
    if (needle != m_lastFind) {
        m_lastFind = needle;
        m_hits = m_report->findAll(needle);
        m_hitIndex = -1;
    }
    if (m_hits.isEmpty()) {
        m_view->setHighlight(-1, QRectF());
        return false;
    }
    m_hitIndex = (m_hitIndex + 1) % int(m_hits.size());
    const FindHit &hit = m_hits.at(m_hitIndex);
    m_view->setHighlight(hit.page, hit.rect);
    // The view stops 20 mm above the hit, but never above the top of its page.
    m_view->goToPage(hit.page, qMax(0.0, hit.rect.top() - 20));
    return true;
}

bool ReportPreview::exportPdf()
{
    if (!m_report || !m_services.saveFileName)
        return false;
    const QString suggested = (m_report->name.isEmpty() ? QStringLiteral("report") : m_report->name) + QStringLiteral(".pdf");
    QString file = m_services.saveFileName(this, tr("Export to PDF"), suggested, tr("PDF files (*.pdf)"));
    if (file.isEmpty())
        return false;
    // The test ignores case, so "A.PDF" is kept as it is, while "a" becomes "a.pdf".
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    QString error;
    if (!m_report->exportPdf(file, m_pdf, &error)) {
        if (m_services.showError)
            m_services.showError(this, tr("The PDF file could not be written: %1").arg(error));
        return false;
    }
    return true;
}

bool ReportPreview::print()
{
    // An empty report returns before pages.front() would be read.
    if (!m_report || m_report->pageCount() == 0 || !m_services.printDialog)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // The printer starts with the first page's layout and the full page range; the dialog may
    // change both before printing.
    printer.setPageLayout(m_report->pages.front().layout);
    printer.setFromTo(1, m_report->pageCount());
    printer.setDocName(m_report->name);
    if (!m_services.printDialog(this, printer))
        return false;
    if (!m_report->print(printer)) {
        if (m_services.showError)
            m_services.showError(this, tr("The report could not be printed."));
        return false;
    }
    return true;
}

// The dialog works on a temporary printer seeded with the first page's layout. Its result is used
// only when m_regenerate is set, and the method returns true after an accepted dialog even without
// regeneration.
bool ReportPreview::pageSetup()
{
    if (!m_report || !m_services.pageSetupDialog)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (m_report->pageCount() > 0)
        printer.setPageLayout(m_report->pages.front().layout);
    if (!m_services.pageSetupDialog(this, printer))
        return false;
    if (m_regenerate) {
        // The page is saved because setReport() scrolls back to the top. If regeneration throws,
        // the error text is shown and the old report stays.
        const int page = m_view->currentPage();
        try {
            setReport(m_regenerate(printer.pageLayout()));
        } catch (const std::exception &e) {
            if (m_services.showError)
                m_services.showError(this, QString::fromStdString(e.what()));
            return false;
        }
        m_view->goToPage(page);
    }
    return true;
}

} // namespace zvk::report
