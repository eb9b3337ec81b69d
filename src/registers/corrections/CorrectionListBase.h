#pragma once
// What the two correction request lists share: the request list of one table filtered by
// entry date and, when given, by FID (region checks do not apply: a request belongs to the
// family), the authorise command through the server procedure, and authorised rows in silver.

#include "utListForm.h"

namespace zvk {

class TListAuthorise;

class TCorrectionListBase : public TfrListForm {
    Q_OBJECT
public:
    /// `table` is the request table; `authorise` the procedure call with :REC_ID.
    TCorrectionListBase(const QString &table, const QString &authorise, QWidget *parent = nullptr);

    TListAuthorise *authorise() const { return m_authorise; }

protected:
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;

private:
    QString m_table;
    TListAuthorise *m_authorise;
};

} // namespace zvk
