#pragma once
// The command catalogue of the main window, in menu order, and the table that wires each
// command to the window it opens.
//
// To wire a window: add one line to windowFactories() in Commands.cpp, e.g.
//     {"acListApplicationV3", child<TfrListApplicationV3>},
// (with its #include).  child<T> opens T(parent) inside the MDI frame; modal<T> runs T(parent)
// as a modal dialog through DialogService::exec.  Commands without a factory stay in the menu
// and say in their status tip that their window is not available yet.

#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace zvk::shell {

struct Cmd {
    enum Kind { Menu, Separator, Child, Modal, Disabled, Exit };
    Kind kind;
    const char *action;     ///< action object name (null for menus and separators)
    const char16_t *category;
    const char16_t *caption;  ///< menu caption with its & accelerator
    const char *windowClass;  ///< class of the window it opens (null when none)
    int tag;                  ///< 1: rights group of the privileged commands
};

/// The whole catalogue, menu order.
const QList<Cmd> &commandCatalogue();
/// The catalogue entry of an action; null when unknown.
const Cmd *findCommand(const QString &action);

/// Opens the window of a command: returns the created window (child windows are already shown
/// in the frame; modal ones have already run and been released, so null is returned for them).
using WindowFactory = std::function<QWidget *(QWidget *parent)>;
const QHash<QString, WindowFactory> &windowFactories();
/// Adds or replaces the factory of a command at run time (tests, optional modules); an empty
/// factory removes the command's entry.
void setWindowFactory(const QString &action, WindowFactory factory);

/// The caption without its accelerator part: "Name(&X)" -> "Name", "U&tils" -> "Utils".
QString plainCaption(const QString &menuCaption);

} // namespace zvk::shell
