#pragma once
// TfrAppInfo: families whose application or declaration process stalled, one list kind at a
// time for the chosen area (regional users stay on their own area), with export and, for
// archived V3 applications refused because members were registered elsewhere, the refusal
// letter that marks the application as answered (its row turns grey).

#include "AppInfoLogic.h"

#include <QColor>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QLabel;

namespace Ui { class TfrAppInfo; }

namespace zvk {
class ClientDataSet;
class DataSetModel;
class TDBGridToExcel;
}

namespace zvk::familyinfo {

/// Background of rows whose refusal letter is written (kind 4): grey, hex 80 80 80.
inline const QColor kLetterWrittenColor{0x80, 0x80, 0x80};

class TfrAppInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrAppInfo(QWidget *parent = nullptr);
    ~TfrAppInfo() override;

    ClientDataSet *listDataSet() const { return m_list; }
    DataSetModel *listModel() const { return m_model; }
    TDBGridToExcel *exporter() const { return m_excel; }
    int selectedKind() const;
    /// The selected node's department ID; the session's region when no node is selected.
    int selectedAreaId() const;
    /// The kind whose list is shown (-1 before the first search).
    int listedKind() const { return m_listedKind; }

    /// Selects a kind as a click on it does (runs the search); false when it cannot be picked.
    bool selectKind(int kind);
    /// Selects the first tree node with that ID as a click does (runs the search); false when
    /// the tree is locked or has no such node.
    bool selectArea(int areaId);

    /// Folder of the refusal letters: the user's documents folder unless set.
    QString documentsFolder() const;
    void setDocumentsFolder(const QString &folder) { m_documentsFolder = folder; }
    QString lastLetterFile() const { return m_lastLetterFile; }

public slots:
    void cdRegionsChange();
    void btExcelClick();
    void btWordClick();

private:
    void FormCreate();
    void FormActivate();
    void SearchDistrict();
    void setDistLabel();
    void updatePanel();

    std::unique_ptr<Ui::TfrAppInfo> ui;
    QButtonGroup *m_kinds = nullptr;
    QLabel *m_panel0 = nullptr;
    ClientDataSet *m_list = nullptr;
    ClientDataSet *m_exec = nullptr;
    DataSetModel *m_model = nullptr;
    TDBGridToExcel *m_excel = nullptr;
    int m_listedKind = -1;
    QString m_documentsFolder;
    QString m_lastLetterFile;
};

} // namespace zvk::familyinfo
