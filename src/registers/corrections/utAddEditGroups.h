#pragma once
// TfrAddEditGroups: the name and comment of a rights group.  Both are shown and typed here
// (a group without them could not be told apart); an empty text is stored as NULL.

#include "utAddEditDataForm.h"

#include <memory>

namespace Ui { class TfrAddEditGroups; }

class QLineEdit;

namespace zvk {

class TfrAddEditGroups : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditGroups(QWidget *parent = nullptr);
    ~TfrAddEditGroups() override;

    QLineEdit *edName() const;
    QLineEdit *edComment() const;

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;

private:
    std::unique_ptr<Ui::TfrAddEditGroups> ui;
};

} // namespace zvk
