#pragma once
// TfrInfo: everything the database holds about one family, on six pages (applications,
// declarations, certificate, assignment, bank, other information for privileged users); the
// family's official extract as a PDF from the extract service; a one-page summary as a
// word-processor document.  Read-only.

#include "InfoLogic.h"

#include <QHash>
#include <QWidget>
#include <memory>

namespace Ui { class TfrInfo; }

namespace zvk {
class ClientDataSet;
class DataSetModel;
}

namespace zvk::familyinfo {

class TfrInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrInfo(QWidget *parent = nullptr);
    ~TfrInfo() override;

    ClientDataSet *dataSet(InfoSet set) const;
    /// The FID of the last search or extract request.
    QString stFID() const { return m_stFID; }
    /// The FID whose rows the pages hold (the last search that loaded them); the summary
    /// describes this family.
    QString searchedFID() const { return m_searchedFID; }

    /// Folder of the extract and the summary: the user's documents folder unless set.
    QString documentsFolder() const;
    void setDocumentsFolder(const QString &folder) { m_documentsFolder = folder; }
    /// Files written by the last extract and the last summary (empty before).
    QString lastExtractFile() const { return m_lastExtractFile; }
    QString lastSummaryFile() const { return m_lastSummaryFile; }

public slots:
    void btSearchClick();
    void btPrintFormClick();
    void btWordClick();

private:
    void FormCreate();
    void loadSet(InfoSet set);
    bool prepareDocumentsFolder(QString *folder);

    std::unique_ptr<Ui::TfrInfo> ui;
    QHash<InfoSet, ClientDataSet *> m_sets;
    QHash<InfoSet, DataSetModel *> m_models;
    QString m_stFID;
    QString m_searchedFID;
    QString m_documentsFolder;
    QString m_lastExtractFile;
    QString m_lastSummaryFile;
};

} // namespace zvk::familyinfo
