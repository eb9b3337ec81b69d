#pragma once
// A small word-processor document: typed at a selection the way a letter is typed in an
// office program (font, size, bold, underline, paragraph alignment, indents, tabs), then
// written as an OpenDocument text file (.odt) through Qt's own ODF writer.
//
//   odf::TextDocument doc;
//   doc.setFont("Sylfaen", 12);
//   doc.setAlignment(Qt::AlignRight);
//   doc.typeText("...");
//   doc.typeParagraph();
//   doc.save(path);                      // all or nothing; throws odf::DocumentError
//
// Formatting set before typing applies to the text typed afterwards; alignment and indents
// apply to the current paragraph and the ones that follow, as in a word processor.

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <stdexcept>

namespace zvk::odf {

class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

class TextDocument {
public:
    TextDocument();
    ~TextDocument();
    TextDocument(const TextDocument &) = delete;
    TextDocument &operator=(const TextDocument &) = delete;

    // ---- character formatting of what is typed next -------------------------------------
    void setFont(const QString &family, double pointSize);
    void setFontSize(double pointSize);
    void setBold(bool on);
    void setUnderline(bool on);

    // ---- paragraph formatting of the current paragraph and the following ones ----------
    /// Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter or Qt::AlignJustify.
    void setAlignment(Qt::Alignment alignment);
    /// Left indent and first-line indent in points (a negative first line hangs).
    void setIndents(double leftPoints, double firstLinePoints);

    // ---- typing --------------------------------------------------------------------------
    /// Types text at the end; '\t' is a tab, '\n' ends the paragraph.
    void typeText(const QString &text);
    /// Ends the current paragraph and starts a new one with the same formatting.
    void typeParagraph();

    /// The plain text so far (paragraphs separated by '\n').
    QString plainText() const;
    const QTextDocument &document() const { return *m_doc; }

    /// Writes the document as OpenDocument text to `path`, replacing a file of that name;
    /// all or nothing (nothing is left behind on failure).  Throws DocumentError.
    void save(const QString &path) const;

    /// "yyyy-MM-dd__hh_mm_ss" of a moment, the stamp of the program's document file names.
    static QString fileStamp(const QDateTime &moment);

private:
    std::unique_ptr<QTextDocument> m_doc;
    QTextCursor m_cursor;
};

/// Opens a file with the desktop's program for its type (PDF viewer, office program)
/// through QDesktopServices::openUrl, so that a handler registered for the "file" scheme
/// (tests) receives it.  Returns false when the desktop could not open it.
bool openWithDesktop(const QString &path);

} // namespace zvk::odf
