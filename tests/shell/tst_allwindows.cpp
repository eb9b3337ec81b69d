// Every command's window, opened from the main window by the demo users against the real
// application server with the demo database: it opens without an error box (the statements
// it sends pass the server's rights check for that user and none fails), and nothing it shows
// (captions, labels, buttons, column titles, list rows, drop-down items, tree nodes) is
// legacy-encoded Georgian left unconverted.  A register is searched over every region it
// offers and exported; its editors (add, and edit or view of its first row) are opened, an
// edit saved as it was loaded (the server takes it or the editor says what is missing) and the
// others left unsaved; its first row is deleted where the register lets the user and the next
// one authorised.  A report is run with the conditions it opens with; any other window is shown
// a family of the demo data when it has a FID box, and its other commands (printing, exports,
// editors, utilities on an empty input) are used.  Printed pages and exported files hold no
// legacy-encoded text either, Qt warns of nothing meanwhile (but the offscreen platform's
// limits), and a command's windows, once closed, leave no widget behind.

#include "AppContext.h"
#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "Commands.h"
#include "DoubleMaskEdit.h"
#include "DialogService.h"
#include "Session.h"
#include "TestServer.h"
#include "ReportPreview.h"
#include "utListForm.h"
#include "utAddEditDataForm.h"
#include "utReportBase.h"
#include "utClientMain.h"
#include "utLoginPrompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace zvk;
using namespace zvk::shell;

namespace {

// Three or more letters of the upper half of Latin-1 in a row: the legacy 8-bit Georgian
// letters read as Latin-1 (no Unicode Georgian, Latin or Russian text has them).
bool looksLegacy(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("[\\x{00C0}-\\x{00FF}]{3,}"));
    return re.match(text).hasMatch();
}

// A text a user can read, and the object that shows it.
struct Text {
    QString text, where;
};

// Every text a user can read in a window (its first rows of data included).
QList<Text> visibleTexts(QWidget *window)
{
    QList<Text> all;
    QStringList out{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        for (QAction *a : w->actions())
            out << a->text() << a->toolTip();
        out << w->toolTip();
        if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            out << g->title();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            out << e->text() << e->placeholderText();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            out << p->toPlainText();
        else if (auto *x = qobject_cast<QTextEdit *>(w))
            out << x->toPlainText();
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            const QAbstractItemModel *m = v->model();
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->headerData(c, Qt::Horizontal).toString();
            // the first rows, and the children of the first nodes of a tree
            for (int r = 0; r < qMin(m->rowCount(), 30); ++r) {
                for (int c = 0; c < m->columnCount(); ++c)
                    out << m->index(r, c).data().toString();
                const QModelIndex parent = m->index(r, 0);
                for (int k = 0; k < qMin(m->rowCount(parent), 30); ++k)
                    out << m->index(k, 0, parent).data().toString();
            }
        }
        for (const QString &t : std::as_const(out))
            if (!t.isEmpty())
                all.append({t, QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName()});
        out.clear();
    }
    return all;
}

// Types a FID into a window's FID box: a double-entry input named after it (typed in both
// edits, then confirmed by leaving it) or a line edit.  The box typed into; null when the
// window has none.
QWidget *typeFid(QWidget *window, const QString &fid)
{
    auto named = [](QWidget *w) {
        return w->objectName().contains(QLatin1String("fid"), Qt::CaseInsensitive) && w->isVisible() && w->isEnabled();
    };
    for (TDoubleMaskEdit *dme : window->findChildren<TDoubleMaskEdit *>()) {
        if (!named(dme))
            continue;
        for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
            e->setFocus(Qt::TabFocusReason);
            e->setCursorPosition(0);
            QTest::keyClicks(e, fid);
            QTest::keyClick(e, Qt::Key_Tab);
        }
        return dme;
    }
    for (QLineEdit *e : window->findChildren<QLineEdit *>()) {
        if (!named(e))
            continue;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, fid);
        return e;
    }
    return nullptr;
}

// Types a FID into a window's FID box and asks for it (its search button, or Enter); false
// when the window has no FID box.
bool showFamily(QWidget *window, const QString &fid)
{
    QWidget *box = typeFid(window, fid);
    if (!box)
        return false;
    for (const char *name : {"btFind", "btSearch"})
        if (auto *b = window->findChild<QPushButton *>(QString::fromLatin1(name)); b && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    QTest::keyClick(box, Qt::Key_Return);
    return true;
}

// The files (workbooks, documents: zip archives of XML) holding legacy-encoded letters, with
// the first such text of each; an empty list when none does.
QStringList legacyInFiles(const QString &dir)
{
    static const char *kScan = R"PY(
import re, sys, zipfile, pathlib
bad = re.compile('[\u00c0-\u00ff]{3,}')
for f in sorted(pathlib.Path(sys.argv[1]).iterdir()):
    with zipfile.ZipFile(f) as z:
        for n in z.namelist():
            if n.endswith('.xml'):
                m = bad.search(z.read(n).decode('utf-8', 'replace'))
                if m:
                    print(f.name, n, m.group(0))
                    break
)PY";
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kScan), dir});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {QStringLiteral("the files could not be read: ") + QString::fromUtf8(py.readAllStandardError())};
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Qt's warnings while the windows are used, but the offscreen platform's own limits.
QStringList &qtWarnings()
{
    static QStringList list;
    return list;
}
QtMessageHandler previousHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("This plugin does not support")))
        qtWarnings() << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Lets a window's data sets finish loading (registers fill in the background).
bool settle(QWidget *window)
{
    auto loading = [window] {
        const auto sets = window->findChildren<ClientDataSet *>();
        return std::any_of(sets.begin(), sets.end(), [](ClientDataSet *d) { return d->isLoading(); });
    };
    QCoreApplication::processEvents();
    for (QDeadlineTimer deadline(20000); loading();) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TestAllWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCommandOpens_data();
    void everyCommandOpens();

private:
    // The server's warnings and errors logged since the last look (refused or failed calls).
    QStringList serverProblems();

    std::unique_ptr<test::TestServer> m_server;
    qint64 m_logRead = 0;
    QTemporaryDir m_home;
};

QStringList TestAllWindows::serverProblems()
{
    QFile log(QDir(m_server->dataDir()).filePath(QStringLiteral("server.log")));
    QStringList out;
    if (!log.open(QIODevice::ReadOnly) || !log.seek(m_logRead))
        return out;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        if (line.contains(QLatin1String(" WARN ")) || line.contains(QLatin1String(" ERROR ")))
            out << line;
    }
    m_logRead = log.pos();
    return out;
}

void TestAllWindows::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvek 2005 window tests"));
    if (!QFileInfo::exists(test::TestServer::serverBinary()))
        QSKIP("the application server is not built");
    m_server = std::make_unique<test::TestServer>(true, QStringList{QStringLiteral("--log"), QStringLiteral("server.log")});
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    DialogService::setScripted(true);
    previousHandler = qInstallMessageHandler(collectWarnings);
    // what the windows write without asking (exports) goes to a folder of this test
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestAllWindows::everyCommandOpens_data()
{
    QTest::addColumn<QString>("user");
    // every demo user: privileged users, group 1 of the whole country, supervisors, a case
    // worker, a department user, a user of a region outside the region tree, the revenue group...
    if (!m_server)
        QSKIP("the application server is not built");
    for (const test::DemoUserInfo &u : m_server->demoUsers())
        QTest::newRow(qPrintable(u.name)) << u.name;
}

void TestAllWindows::everyCommandOpens()
{
    QFETCH(QString, user);
    const test::DemoUserInfo u = m_server->demoUser([&](const test::DemoUserInfo &d) { return d.name == user; });
    QVERIFY2(u.id, qPrintable(user));

    DialogService::reset();
    StartOptions o;
    QTemporaryDir config;
    o.configPath = config.filePath(QStringLiteral("client.ini"));
    o.serverUrl = m_server->url().toString();
    TfrClientMain main(o);
    DialogService::pushDialogHandler([&](QDialog *d) {
        auto *p = qobject_cast<TfrLoginPrompt *>(d);
        QVERIFY(p);
        qobject_cast<QLineEdit *>(p->control("edUserName"))->setText(u.name);
        qobject_cast<QLineEdit *>(p->control("edUserPass"))->setText(u.password);
        p->control("btOk")->setFocus(Qt::MouseFocusReason);
        QVERIFY(p->btOkClick());
    });
    QVERIFY(main.FormCreate());
    main.show();
    const QStringList atLogin = serverProblems();
    QVERIFY2(atLogin.isEmpty(), qPrintable(atLogin.join(u'\n')));

    int opened = 0, editors = 0, families = 0, saves = 0, deletes = 0, authorised = 0, previews = 0;
    QStringList faults; // all of them, not only the first
    int widgets = int(QApplication::allWidgets().size());
    for (const Cmd &c : commandCatalogue()) {
        if (!c.action || !windowFactories().contains(QString::fromLatin1(c.action)))
            continue;
        const QString name = QString::fromLatin1(c.action);
        QAction *action = main.action(name);
        if (!action || !action->isEnabled() || !action->isVisible())
            continue;
        DialogService::reset();
        QList<Text> texts;
        bool settled = true;
        // Every window run modally (the command's own, an editor, a prompt) is looked at while
        // it runs: a report is run with the conditions it opens with, an edit is saved as it
        // was loaded (the server takes it, or the editor says what is missing; it never
        // fails), any other editor is left unsaved.  One handler is queued for each click that
        // may open one; a click that opens none leaves its handler to the next window.
        int depth = 0;
        std::function<void(QDialog *)> onDialog = [&](QDialog *d) {
            settled = settle(d) && settled;
            texts += visibleTexts(d);
            if (auto *report = qobject_cast<TfrReportBase *>(d); report && report->btFind()->isEnabled()) {
                report->btFind()->click();
                settled = settle(d) && settled;
                texts += visibleTexts(d);
            }
            // a printed report: the text of every page
            if (auto *preview = qobject_cast<report::ReportPreview *>(d)) {
                ++previews;
                for (int page = 0; page < preview->report()->pageCount(); ++page)
                    texts.append({preview->report()->pageText(page), QStringLiteral("printed page %1").arg(page + 1)});
            }
            // a command's own dialog: each of its commands used once, not inside another dialog
            if (c.kind == Cmd::Modal && depth == 0 && !qobject_cast<TfrReportBase *>(d) && !qobject_cast<TfrAddEditDataForm *>(d)
                && !qobject_cast<report::ReportPreview *>(d)) {
                ++depth;
                for (QPushButton *b : d->findChildren<QPushButton *>()) {
                    static const QStringList closing{QStringLiteral("btOk"), QStringLiteral("btClose"), QStringLiteral("btCancel"),
                                                     QStringLiteral("btExit")};
                    if (closing.contains(b->objectName()) || !b->isVisible() || !b->isEnabled() || !d->isVisible())
                        continue;
                    DialogService::pushDialogHandler(onDialog);
                    b->click();
                    settled = settle(d) && settled;
                    texts += visibleTexts(d);
                }
                --depth;
            }
            if (auto *editor = qobject_cast<TfrAddEditDataForm *>(d)) {
                ++editors;
                if (editor->fFormMode == fmEdit && !editor->btOk()->isHidden() && editor->btOk()->isEnabled()) {
                    editor->btOk()->click();
                    settled = settle(d) && settled;
                    ++saves;
                }
            }
        };
        if (c.kind == Cmd::Modal)
            DialogService::pushDialogHandler(onDialog);
        if (QWidget *w = main.executeCommand(name)) {
            settled = settle(w);
            texts += visibleTexts(w);
            if (!qobject_cast<TfrListForm *>(w)) {
                // A family window is shown a family of the demo data.
                if (showFamily(w, QStringLiteral("100000000001"))) {
                    settle(w);
                    texts += visibleTexts(w);
                    ++families;
                }
                // Each of the window's other commands is used (prints, exports, editors), but
                // the printed form of the family information, which asks the extract service:
                // its own tests run it against the fake one.
                for (QPushButton *b : w->findChildren<QPushButton *>()) {
                    static const QStringList done{QStringLiteral("btFind"), QStringLiteral("btSearch"), QStringLiteral("btOk"),
                                                  QStringLiteral("btClose"), QStringLiteral("btCancel"),
                                                  QStringLiteral("btPrintForm")};
                    if (done.contains(b->objectName()) || !b->isVisible() || !b->isEnabled())
                        continue;
                    DialogService::pushDialogHandler(onDialog);
                    b->click();
                    settle(w);
                    texts += visibleTexts(w);
                }
            }
            if (auto *list = qobject_cast<TfrListForm *>(w)) {
                // every region the user may choose, for more rows than the first view's
                TCheckTreeView *tree = list->cblRegions();
                if (tree && tree->isEnabled() && tree->topLevelItemCount() > 0 && list->btFind()->isEnabled()) {
                    tree->setItemChecked(tree->topLevelItem(0), true);
                    list->btFind()->click();
                    settle(w);
                    texts += visibleTexts(w);
                }
                // its editors: adding, and editing or viewing its first row
                for (QPushButton *b : {list->btAdd(), list->btEdit(), list->btView()}) {
                    if (!b || !b->isVisible() || !b->isEnabled())
                        continue;
                    DialogService::pushDialogHandler(onDialog);
                    b->click();
                    settle(w);
                }
                // its list exported
                if (list->btExcel()->isVisible() && list->btExcel()->isEnabled()) {
                    list->btExcel()->click();
                    settle(w);
                }
                // its first row deleted, when the register lets this user
                if (list->btDelete()->isVisible() && list->btDelete()->isEnabled()) {
                    list->btDelete()->click(); // "Are You Sure?" answered OK
                    settle(w);
                    ++deletes;
                }
                // and the (new) first row authorised, where the register has the command
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("btAutorize")); b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    settle(w);
                    ++authorised;
                }
            }
        }
        if (!settled)
            faults << name + QStringLiteral(": still loading");
        for (const DialogService::Shown &s : DialogService::shown()) {
            if (s.kind == DialogService::Kind::Modal || s.kind == DialogService::Kind::Message)
                continue;
            if (s.kind == DialogService::Kind::Error || s.kind == DialogService::Kind::Warning)
                faults << name + QStringLiteral(": ") + s.text;
            texts.append({s.title + u' ' + s.text, QStringLiteral("message box")});
        }
        for (const QString &line : serverProblems())
            faults << name + QStringLiteral(": the server logged ") + line;
        for (const Text &t : std::as_const(texts))
            if (looksLegacy(t.text)) {
                faults << name + QStringLiteral(": ") + t.where + QStringLiteral(" shows \"") + t.text + QLatin1Char(0x22);
                break;
            }
        if (!texts.isEmpty())
            ++opened;
        for (QMdiSubWindow *sub : main.mdiArea()->subWindowList())
            sub->close();
        QCoreApplication::processEvents();
        // closed windows are released with everything they made (a day's work opens hundreds)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (const int now = int(QApplication::allWidgets().size()); now != widgets) {
            faults << name + QStringLiteral(": %1 widgets more after its windows were closed").arg(now - widgets);
            widgets = now;
        }
    }
    for (const QString &w : std::exchange(qtWarnings(), {}))
        faults << QStringLiteral("Qt warned: ") + w;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY2(opened >= 10, qPrintable(QString::number(opened)));
    const QString documents = m_home.filePath(QStringLiteral("Documents"));
    const int written = int(QDir(documents).entryList(QDir::Files).size());
    if (written > 0) {
        const QStringList legacy = legacyInFiles(documents);
        QVERIFY2(legacy.isEmpty(), qPrintable(legacy.join(u'\n')));
    }
    if (user == u"POWER91") { // the one who may do everything, with rows in every register
        QVERIFY2(editors >= 20, qPrintable(QString::number(editors)));
        QVERIFY2(written >= 20, qPrintable(QString::number(written))); // the registers' and family windows' exports
    }
    qInfo("%s: %d windows and %d editors opened, %d edits saved, %d rows deleted, %d authorised, %d windows shown a "
          "family, %d reports printed, %d files written so far",
          qPrintable(user), opened, editors, saves, deletes, authorised, families, previews, written);
}

QTEST_MAIN(TestAllWindows)
#include "tst_allwindows.moc"
