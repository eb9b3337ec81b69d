#pragma once
// The modal preview of a prepared report: pages zoomed to the page width, zoom, page
// navigation, an outline of the groups, find, print (system printer dialog), page setup and
// export to PDF.

#include "PreparedReport.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace zvk::report {

/// The dialogs the preview opens.  The defaults use Qt's standard dialogs; an application
/// replaces them with its own dialog service (and tests answer them without a human).
struct PreviewServices {
    /// The chosen file name, or empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &suggested,
                          const QString &filter)> saveFileName;
    std::function<void(QWidget *parent, const QString &text)> showError;
    /// Lets the user choose the printer (set up with the report's paper); true to print.
    std::function<bool(QWidget *parent, QPrinter &printer)> printDialog;
    /// Lets the user change paper, orientation and margins; true when accepted.
    std::function<bool(QWidget *parent, QPrinter &printer)> pageSetupDialog;
};
PreviewServices defaultPreviewServices();

/// Scrolling view of the pages, painted on demand.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Fixed };

    explicit ReportPageView(QWidget *parent = nullptr);
    void setReport(std::shared_ptr<const PreparedReport> report);

    void setZoomMode(ZoomMode mode);
    void setZoom(double factor);      ///< 1.0 = real size; switches to Fixed
    ZoomMode zoomMode() const { return m_mode; }
    double zoom() const { return m_zoom; }   ///< effective factor

    int currentPage() const;
    void goToPage(int page, double yMm = 0);
    void setHighlight(int page, const QRectF &rectMm);

signals:
    void currentPageChanged(int page);
    void zoomChanged(double factor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    double pixelsPerMm() const;
    void notifyPage();
    void relayout();
    QRect pageRect(int page) const;   ///< in content coordinates

    std::shared_ptr<const PreparedReport> m_report;
    ZoomMode m_mode = ZoomMode::PageWidth;
    double m_zoom = 1.0;
    QList<QRect> m_pageRects;
    QSize m_contentSize;
    int m_lastPage = -1;
    int m_highlightPage = -1;
    QRectF m_highlight;
};

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    /// Re-prepares the report with the paper of the page setup.
    using Regenerate = std::function<std::shared_ptr<PreparedReport>(const QPageLayout &layout)>;

    explicit ReportPreview(std::shared_ptr<PreparedReport> report, QWidget *parent = nullptr);

    void setServices(PreviewServices services) { m_services = std::move(services); }
    void setPdfSettings(const PdfSettings &settings) { m_pdf = settings; }
    PdfSettings pdfSettings() const { return m_pdf; }
    void setRegenerate(Regenerate regenerate) { m_regenerate = std::move(regenerate); }

    std::shared_ptr<PreparedReport> report() const { return m_report; }
    ReportPageView *pageView() const { return m_view; }

public slots:
    bool exportPdf();
    bool print();
    bool pageSetup();
    /// Moves to the next text containing the find box's text; false when there is none.
    bool findNext();
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();

private:
    void setReport(std::shared_ptr<PreparedReport> report);
    void fillOutline();
    void updatePageControls(int page);
    void outlineActivated(QTreeWidgetItem *item);

    std::shared_ptr<PreparedReport> m_report;
    PreviewServices m_services;
    PdfSettings m_pdf;
    Regenerate m_regenerate;
    ReportPageView *m_view = nullptr;
    QTreeWidget *m_outline = nullptr;
    QSplitter *m_splitter = nullptr;
    QSpinBox *m_page = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoom = nullptr;
    QLineEdit *m_find = nullptr;
    QString m_lastFind;
    QList<FindHit> m_hits;
    int m_hitIndex = -1;
};

} // namespace zvk::report
