#include "utCalculateScores.h"
#include "ui_utCalculateScores.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "OutsideTable.h"
#include "ServerClient.h"
#include "utOutsideSource.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace zvk {

using namespace applications;

TfrCalculateScores::TfrCalculateScores(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrCalculateScores>())
{
    ui->setupUi(this);
    cdsExec = new ClientDataSet(QStringLiteral("dspExec"), this);
    cdsExec->setLongRunning(true);   // a calculation step may run for many minutes
    for (const ScoreStep &s : scoreSteps()) {
        const QString name = s.name;
        connect(stepButton(name), &QPushButton::clicked, this, [this, name] { runStep(name); });
    }
}

TfrCalculateScores::~TfrCalculateScores() = default;

QPushButton *TfrCalculateScores::stepButton(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QCheckBox *TfrCalculateScores::doneBox(const QString &stepName) const
{
    static const QHash<QString, QString> boxes = {
        {QStringLiteral("btBadFids"), QStringLiteral("cbBadFids")},
        {QStringLiteral("btCalculate1"), QStringLiteral("cbCalculate1")},
        {QStringLiteral("btRecalculateMain"), QStringLiteral("cbRecalculateMain")},
        {QStringLiteral("btControl"), QStringLiteral("cbControl")},
        {QStringLiteral("btDanishvnebi"), QStringLiteral("cbDan")},
        {QStringLiteral("btSoialsPRN"), QStringLiteral("CheckBox1")},
    };
    return findChild<QCheckBox *>(boxes.value(stepName));
}

QPlainTextEdit *TfrCalculateScores::mmLog() const { return ui->mmLog; }
QProgressBar *TfrCalculateScores::pbImport() const { return ui->pbImport; }

void TfrCalculateScores::execute(const QString &text, const ParamList &params)
{
    if (params.isEmpty()) {
        cdsExec->Close();
        cdsExec->setCommandText(text);
        cdsExec->Execute();
        return;
    }
    // A batch of rows: its parameters are typed already; they go in one call on the
    // gateway's connection, with the gateway's long time-out.
    ServerClient::LongCalls limit(*cdsExec->client(), cdsExec->isLongRunning());
    cdsExec->client()->execute(cdsExec->providerName(), text, params);
}

void TfrCalculateScores::runStep(const QString &stepName)
{
    const ScoreStep &step = scoreStep(stepName);
    outside::OutsideTable table;
    const QString previous = m_gate.current();
    if (step.needsSource()) {
        // Cancelling, or confirming the source already used, ends the step without a word.
        if (!m_gate.accept(TfrOutsideSource::choose(this, previous)))
            return;
        // The step's first log lines come before the source is read, so a failed read shows
        // which step it was.
        for (const QString &line : step.before)
            ui->mmLog->appendPlainText(line);
        try {
            WaitIndicator wait;
            table = outside::readFirstTable(m_gate.current());
        } catch (const std::exception &e) {
            // the source could not be read: it may be chosen again
            m_gate = SourceGate();
            m_gate.accept(previous);
            DialogService::showError(this, e);
            return;
        }
    }

    // The rows go as parameter sets: the insert is prepared once and each set is one transaction.
    ScoreImporter importer([this](const QString &t, const ParamList &p) { execute(t, p); },
                           [this](const QString &t, const ParamSet &rows) {
                               cdsExec->Close();
                               cdsExec->setCommandText(t);
                               cdsExec->ExecuteSet(rows);
                           },
                           m_rowsPerCall);
    importer.log = [this](const QString &line) { ui->mmLog->appendPlainText(line); };
    importer.logRows = [this](const QStringList &lines) { ui->mmLog->appendPlainText(lines.join(u'\n')); };
    importer.progress = [this](int value, int maximum) {
        // A range of 0..0 would turn the bar into a busy indicator that never stops: an empty
        // source shows an empty bar instead.
        ui->pbImport->setRange(0, qMax(1, maximum));
        ui->pbImport->setValue(value);
    };
    int rows = 0;
    try {
        WaitIndicator wait;
        if (step.needsSource()) {
            ScoreStep rest = step;
            rest.before.clear();   // already in the log
            rows = importer.run(rest, &table);
        } else {
            rows = importer.run(step, nullptr);
        }
    } catch (const std::exception &e) {
        // The step did not finish: the same source may be chosen again once it is put right
        // (or the server is back), instead of being passed over as the one already used.
        if (step.needsSource()) {
            m_gate = SourceGate();
            m_gate.accept(previous);
        }
        DialogService::showError(this, e);
        return;
    }
    doneBox(stepName)->setChecked(true);
    if (step.closingMessage)
        DialogService::information(this, QString::number(rows) + kRecordsAdded);
}

} // namespace zvk
