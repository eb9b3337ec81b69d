#pragma once
// TfrAddEditDataForControl: the review of one control row.  Everything is read-only except the
// confirmation; OK is enabled only while it is ticked, so a review is saved only as a
// confirmation.  Saving closes the row (STATE 1, reviewer, time).

#include "utAddEditDataForm.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui { class TfrAddEditDataForControl; }

namespace zvk {

class TfrAddEditDataForControl : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditDataForControl(QWidget *parent = nullptr);
    ~TfrAddEditDataForControl() override;

    QCheckBox *cbIsOk() const;
    QLineEdit *edFID() const;
    QLineEdit *edMisamarTi() const;
    QLineEdit *edWevr() const;
    QLineEdit *edKiTxvis() const;
    QLineEdit *edPunqtis() const;
    QLineEdit *edMniSvneloba() const;
    QPlainTextEdit *mmComment() const;

    void cbIsOkClick();

protected:
    void PrepareData() override;
    bool prSaveData() override;

private:
    std::unique_ptr<Ui::TfrAddEditDataForControl> ui;
};

} // namespace zvk
