/*
 * Derives the window title from a path and punctuates failure messages, by string work alone.
 */
#include "app/ProgramTitle.h"

namespace app {

QString programTitle(const QString& programFilePath)
{
    QString name = programFilePath;
    // With neither separator cut is -1, so mid(0) keeps the whole name.
    const qsizetype cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    name = name.mid(cut + 1);
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QString failureText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + '.';
    return message;
}

} // namespace app
