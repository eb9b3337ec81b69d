#pragma once
// Prepares a report definition over named data sets into finished pages.
//
// Bands print in this order: the title (alone on the first page), then for every master row
// the headers of the groups that start at it, the master band and the row's detail rows, the
// footers of the groups that end at it, and finally the summary.  The page header and footer
// frame every page but the title page.  Page numbers are resolved after the last page, so
// "[Page]" / "[TotalPages]" are right on every page (the second pass of the layout).

#include "PreparedReport.h"
#include "ReportData.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zvk::report {

/// A definition that cannot be prepared (unknown data set, field or token).
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

class ReportEngine {
public:
    /// Answers a variable: the value arrives holding its template value and may be replaced.
    using VariableHandler = std::function<void(const QString &name, QVariant &value)>;

    void addDataSet(const ReportDataSet &set);
    void clearDataSets() { m_sets.clear(); }
    const QList<ReportDataSet> &dataSets() const { return m_sets; }
    void setVariableHandler(VariableHandler handler) { m_variables = std::move(handler); }
    /// Paper, orientation and margins chosen in the page setup, in place of the definition's.
    void setPageLayout(std::optional<QPageLayout> layout) { m_pageLayout = std::move(layout); }
    std::optional<QPageLayout> pageLayout() const { return m_pageLayout; }

    /// Throws ReportError for a definition that does not fit its data sets.
    std::shared_ptr<PreparedReport> prepare(const ReportDefinition &definition) const;

    /// Receives each finished page, numbered; false stops the preparation.
    using PageSink = std::function<bool(const PreparedPage &page, const FontTable &fonts)>;
    /// Prepares the report handing each page to `sink` as soon as it is finished, keeping none:
    /// the pages are the ones prepare() gives.  When a text shows a page count, a first pass
    /// counts the pages.  False when the sink stopped it; throws ReportError as prepare().
    bool preparePages(const ReportDefinition &definition, const PageSink &sink) const;
    /// Prepares the report straight into a PDF document, page by page.  False (with the
    /// reason) on a write failure; throws ReportError as prepare().
    bool writePdf(const ReportDefinition &definition, QIODevice &out, const PdfSettings &settings,
                  QString *error = nullptr) const;
    /// The same into a file, replaced only when the whole document was written.
    bool exportPdf(const ReportDefinition &definition, const QString &fileName, const PdfSettings &settings,
                   QString *error = nullptr) const;

private:
    /// preparePages(), the cells' texts borrowed when every page is let go before this returns.
    bool preparePages(const ReportDefinition &definition, const PageSink &sink, bool borrowCells) const;

    QList<ReportDataSet> m_sets;
    VariableHandler m_variables;
    std::optional<QPageLayout> m_pageLayout;
};

} // namespace zvk::report
