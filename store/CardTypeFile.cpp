#include "CardTypeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// What the card-type file is, wherever the program runs. Where it lies, how it is read and
// how it is replaced are each platform's own: CardTypeFile_unix.cpp, CardTypeFile_win.cpp.

CardTypeFolder folderAt(const QByteArray &localPath)
{
    const QString path = QFile::decodeName(localPath);
    if (localPath.isEmpty())
        //: Why a save failed, after "The file is ... The system says":
        //: the system cannot tell the folder this program runs from.
        return {path, QCoreApplication::translate("Store", "The program's folder is not known.")};
    if (QFile::encodeName(path) != localPath)
        //: Why a save failed, after "The file is ... The system says":
        //: the folder's name cannot be written in the system's character encoding.
        return {path, QCoreApplication::translate(
                          "Store", "The name of the program's folder is not valid in this "
                                   "system's encoding.")};
    return {path, {}};
}

QString cardTypePath(const CardTypeFolder &folder)
{
    return QDir(folder.path).filePath(QString::fromLatin1(cardfile::FileName));
}

std::optional<CardKind> cardKindFromContent(QByteArray content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    qsizetype end = 0;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n')
        ++end;
    content.truncate(end);
    return cardKindFromToken(content);
}
