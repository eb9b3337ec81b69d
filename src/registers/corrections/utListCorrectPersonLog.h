#pragma once
// TfrListCorrectPersonLog: the requests to correct persons' data.  Requests are added and
// viewed, never changed or deleted here; the authorise command hands an open request to the
// server, which applies it (STATE 100, silver) and the command is then disabled for it.

#include "CorrectionListBase.h"

namespace zvk {

class TfrListCorrectPersonLog : public TCorrectionListBase {
    Q_OBJECT
public:
    explicit TfrListCorrectPersonLog(QWidget *parent = nullptr);

    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
};

} // namespace zvk
