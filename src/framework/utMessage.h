#pragma once
// The message window: a validation or warning text (usually legacy-encoded Georgian) in large
// red Georgian letters, and OK.  Windows reach it through DialogService::showMessage.

#include <QDialog>
#include <memory>

namespace Ui { class TfrMessage; }

class TfrMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrMessage(QWidget *parent = nullptr);
    ~TfrMessage() override;

    /// Puts the text (converted to Unicode Georgian) into mmMessage and shows the window
    /// modally; returns when OK or the close box is used.
    void ShowMessage(const QString &text);
    /// Puts the text into mmMessage without showing the window.
    void setMessageText(const QString &text);
    QString messageText() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrMessage> ui;
};
