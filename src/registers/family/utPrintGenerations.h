#pragma once
// TfrPrintGenerations: pick a generation kind and a district, list the generation dates, show
// the families of the chosen date, export them, and print them through the report engine as a
// district / postal-code grouped list (with each family's members for the newer kinds).

#include "GenerationKinds.h"
#include "PreparedReport.h"
#include "ReportPreview.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>
#include <QPageLayout>

class QButtonGroup;
class QLabel;
class QModelIndex;
class QTreeWidgetItem;

namespace Ui { class TfrPrintGenerations; }

namespace zvk {
class ClientDataSet;
class DataSetModel;
class TDBGridToExcel;
}

namespace zvk::family {

class TfrPrintGenerations : public QWidget {
    Q_OBJECT
public:
    explicit TfrPrintGenerations(QWidget *parent = nullptr);
    ~TfrPrintGenerations() override;

    int selectedKind() const;
    /// The department ID of the selected district node (the user's own region without one).
    int selectedAreaId() const;
    /// The kind whose family statement is loaded (kind 2 keeps the previous one).
    int loadedKind() const { return m_loadedKind; }
    /// The selected generation date; invalid when the dates list is empty.
    QDateTime selectedDate() const;
    /// Template Print would show now; empty for kind 2.
    QString currentReportName() const;

    ClientDataSet *datesDataSet() const { return m_dates; }
    ClientDataSet *familiesDataSet() const { return m_gens; }
    ClientDataSet *membersDataSet() const { return m_members; }

    /// Selects a kind as a click on the kind selector does.
    void selectKind(int kind);
    /// Selects the first district node with that ID as a click does; false when none.
    bool selectArea(int areaId);

    /// Prepares the report Print shows (null for kind 2); members of the whole generation are
    /// read in one statement.  Throws on server or report errors.
    std::shared_ptr<report::PreparedReport> prepareReport(QString *reportName = nullptr);
    /// Dialog services of the preview: the program's dialog service.
    static report::PreviewServices previewServices();
    /// Document information of an exported PDF: the report's caption as its title and the
    /// logged-in user as its author.
    static report::PdfSettings pdfSettings(const QString &title);
    /// Shows a prepared report in the preview with those services and that document information
    /// (`pdfTitle`); a new page setup there prepares it again through `regenerate`.
    static void showPreview(QWidget *owner, std::shared_ptr<report::PreparedReport> prepared, const QString &pdfTitle,
                            report::ReportPreview::Regenerate regenerate);
    /// The caption of the report about to be printed (the selected kind's text).
    QString reportCaption() const;

public slots:
    void cdRegionsChange();
    void dbgListFilteredDataKeyPress();
    void dbgListFilteredDataCellClick(const QModelIndex &index);
    void btPrintClick();
    void btExcelClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void SearchDistrict();
    void openFamilies();
    void cdsGensAfterScroll();
    void setDistLabel();

    std::unique_ptr<Ui::TfrPrintGenerations> ui;
    QButtonGroup *m_kindButtons = nullptr;
    QLabel *m_panel0 = nullptr;
    ClientDataSet *m_dates = nullptr;
    ClientDataSet *m_gens = nullptr;
    ClientDataSet *m_members = nullptr;
    DataSetModel *m_datesModel = nullptr;
    DataSetModel *m_gensModel = nullptr;
    TDBGridToExcel *m_excel = nullptr;
    int m_loadedKind = -1;
    int m_fallbackArea = 0;
    std::optional<QPageLayout> m_pageLayout;   // chosen in the preview's page setup
};

} // namespace zvk::family
