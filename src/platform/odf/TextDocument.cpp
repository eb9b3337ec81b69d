#include "TextDocument.h"

#include <QBuffer>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocumentWriter>
#include <QUrl>

namespace zvk::odf {

TextDocument::TextDocument() : m_doc(std::make_unique<QTextDocument>())
{
    m_cursor = QTextCursor(m_doc.get());
    // The first paragraph starts left-aligned without indents, like a new blank document.
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    m_cursor.setBlockFormat(block);
}

TextDocument::~TextDocument() = default;

void TextDocument::setFont(const QString &family, double pointSize)
{
    QTextCharFormat f = m_cursor.charFormat();
    f.setFontFamilies({family});
    // Qt's ODF writer names the font from the single-family property.
    f.setProperty(QTextFormat::OldFontFamily, family);
    f.setFontPointSize(pointSize);
    m_cursor.setCharFormat(f);
}

void TextDocument::setFontSize(double pointSize)
{
    QTextCharFormat f = m_cursor.charFormat();
    f.setFontPointSize(pointSize);
    m_cursor.setCharFormat(f);
}

void TextDocument::setBold(bool on)
{
    QTextCharFormat f = m_cursor.charFormat();
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    m_cursor.setCharFormat(f);
}

void TextDocument::setUnderline(bool on)
{
    QTextCharFormat f = m_cursor.charFormat();
    f.setFontUnderline(on);
    m_cursor.setCharFormat(f);
}

void TextDocument::setAlignment(Qt::Alignment alignment)
{
    QTextBlockFormat b = m_cursor.blockFormat();
    b.setAlignment(alignment);
    m_cursor.setBlockFormat(b);
}

void TextDocument::setIndents(double leftPoints, double firstLinePoints)
{
    // Block margins, indents and tab stops are kept in pixels of 1/96 inch; the ODF writer
    // turns them back into points.
    const auto px = [](double pt) { return pt * 96.0 / 72.0; };
    QTextBlockFormat b = m_cursor.blockFormat();
    b.setLeftMargin(px(leftPoints));
    b.setTextIndent(px(firstLinePoints));
    if (leftPoints > 0) {
        // A tab after a hanging first line moves to the left indent.
        b.setTabPositions({QTextOption::Tab(px(leftPoints), QTextOption::LeftTab)});
    } else {
        b.setTabPositions({});
    }
    m_cursor.setBlockFormat(b);
}

void TextDocument::typeText(const QString &text)
{
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            typeParagraph();
        if (!paragraphs.at(i).isEmpty())
            m_cursor.insertText(paragraphs.at(i), m_cursor.charFormat());
    }
}

void TextDocument::typeParagraph()
{
    const QTextBlockFormat block = m_cursor.blockFormat();
    const QTextCharFormat chars = m_cursor.charFormat();
    m_cursor.insertBlock(block, chars);
}

QString TextDocument::plainText() const
{
    return m_doc->toPlainText();
}

void TextDocument::save(const QString &path) const
{
    // The ODF writer closes its device when done, so the document is made in memory first
    // and then written in one piece.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextDocumentWriter writer(&buffer, QByteArrayLiteral("odf"));
        if (!writer.write(m_doc.get()))
            throw DocumentError(QStringLiteral("The document %1 could not be made.").arg(path));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DocumentError(QStringLiteral("The document %1 could not be created: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw DocumentError(QStringLiteral("The document %1 could not be written: %2").arg(path, reason));
    }
    if (!file.commit())
        throw DocumentError(QStringLiteral("The document %1 could not be saved: %2").arg(path, file.errorString()));
}

QString TextDocument::fileStamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd__hh_mm_ss"));
}

bool openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace zvk::odf
