/*
 * Shows one message modally in a bold, red, 14-point font and closes on OK. The text is converted
 * with legacyToUnicodeIfLegacy and centred, and the dialog is placed over the main window. OK
 * takes the focus on show and again on each activation, so keystrokes go to the button and not to
 * the text.
 */
#include "utMessage.h"
#include "ui_utMessage.h"

#include "AppContext.h"
#include "GeoText.h"

#include <QEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

TfrMessage::TfrMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfrMessage>())
{
    ui->setupUi(this);
    QFont f(QStringLiteral("Courier New Ge"));
    f.setPointSize(14);
    f.setBold(true);
    ui->mmMessage->setFont(f);
    QPalette pal = ui->mmMessage->palette();
    // Giving the text area the window's background makes it look like part of the dialog rather
    // than an input box.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    pal.setColor(QPalette::Text, Qt::red);
    ui->mmMessage->setPalette(pal);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
}

TfrMessage::~TfrMessage() = default;

void TfrMessage::setMessageText(const QString &text)
{
    ui->mmMessage->setPlainText(zvk::legacyToUnicodeIfLegacy(text));
    // Selecting the whole document and merging the alignment centres every paragraph and keeps the
    // rest of each block's format.
    QTextCursor c(ui->mmMessage->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat fmt;
    fmt.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(fmt);
}

QString TfrMessage::messageText() const
{
    return ui->mmMessage->toPlainText();
}

void TfrMessage::ShowMessage(const QString &text)
{
    setMessageText(text);
    exec();
}

void TfrMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centre on the main window (on the owning window when there is no main window shown).
    QWidget *anchor = zvk::AppContext::mainWindow();
    if (!anchor || !anchor->isVisible())
        anchor = parentWidget() ? parentWidget()->window() : nullptr;
    if (anchor && anchor != this) {
        const QRect pr = anchor->frameGeometry();
        // Aligns the two centres. For example, an anchor frame centred at (500,400) and a 200x100
        // dialog (rect centre (99,49)) move the dialog to (401,351).
        move(pr.center() - rect().center());
    }
    ui->btOk->setFocus();
}

bool TfrMessage::event(QEvent *event)
{
    // Activation can happen without a new show, so the focus is set again here.
    if (event->type() == QEvent::WindowActivate)
        ui->btOk->setFocus();
    return QDialog::event(event);
}
