#pragma once
// TfrAddEditDataForm: the base of every record editor.  A modal dialog that a list window opens
// to add a record (fmAdd), edit one (fmEdit) or show one read-only (fmView).
//
// The base fixes the mode, the buttons and the order load -> show -> save:
//   ShowForm(mode, id)  sets fFormMode / iRecId, caption and buttons, runs PrepareData and
//                       shows the dialog modally (through DialogService::exec).
//   OK                  runs prSaveData and closes on success.
//   Next                runs prSaveData and stays open; after a successful save prClearInput
//                       empties the input for the next record.
// A derived editor puts its controls into clientArea(), loads the record in PrepareData and
// validates and writes in prSaveData.
//
// A save that fails (a validation, or a server error of the write) never closes the dialog,
// never clears the input and never answers as if it had saved: a server error is shown with
// the server's message (write through fnExecWrite, or let the exception leave prSaveData).

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>

namespace Ui { class TfrAddEditDataForm; }

namespace zvk {

class ClientDataSet;
class EnterAsTab;

enum TFormMode { fmAdd = 0, fmEdit = 1, fmView = 2 };

class TfrAddEditDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrAddEditDataForm(QWidget *parent = nullptr);
    ~TfrAddEditDataForm() override;

    /// Shows the editor for a record ID (-1 when adding); returns the dialog's result.
    int ShowForm(TFormMode mode, int recId);
    /// Shows the editor for a family ID instead of a record ID.
    int ShowForm(TFormMode mode, const QString &fid);

    TFormMode fFormMode = fmView;
    int iRecId = 0;
    QString sFID;

    /// Number of successful saves during this showing.
    int savedCount() const { return m_saved; }

    /// The area derived editors fill (give it a layout or set up a .ui form on it).
    QWidget *clientArea() const;
    QPushButton *btOk() const;
    QPushButton *btNext() const;
    QPushButton *btCancel() const;

    /// Runs prSaveData as the OK and Next buttons do (public for the windows that drive an
    /// editor without showing it).
    bool trySave();
    /// What an edit's save shows when another user deleted the record since it was opened.
    static const QString &recordGoneMessage();

public slots:
    void btOkClick();
    void btNextClick();

protected:
    /// Validates the input and writes it; true when the record was written.
    virtual bool prSaveData();
    /// Loads the record (by iRecId or sFID) into the controls.
    virtual void PrepareData();
    /// Empties the input after a successful save with Next.
    virtual void prClearInput();

    /// Runs a write; a server error is shown (the server's message) and gives false.
    bool fnExecWrite(const std::function<void()> &write);
    /// Runs a write that answers the rows it changed, as fnExecWrite.  In edit mode a write that
    /// changed no row (another user deleted the record since it was opened) is no save: it is
    /// said so, the input stays and the answer is false.
    bool fnExecSave(const std::function<qint64()> &write);

    /// The editor's write statements (provider dspIsertData, date parameter OP_DATE).
    ClientDataSet *cdsExec;
    /// The editor's load query (provider dspPrepareData).
    ClientDataSet *cdsPrepare;

private:
    int showPrepared(TFormMode mode);
    void applyMode();

    std::unique_ptr<Ui::TfrAddEditDataForm> ui;
    EnterAsTab *m_enterAsTab;
    int m_saved = 0;
};

} // namespace zvk
