#pragma once
// TfrReportChangedTranses: the register of transfer amounts needing attention: every family of the
// current bank transfer list whose amount to transfer differs from its monthly amount, that has a
// comment, or from which something is withheld.  The cells behind each reason are light red.  The
// district tree only shows the districts; the list is always the whole country.

#include "utReportBase.h"

namespace zvk {

class TfrReportChangedTranses : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportChangedTranses(QWidget *parent = nullptr);

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
