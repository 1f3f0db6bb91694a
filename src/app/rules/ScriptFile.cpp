#include "app/rules/ScriptFile.h"

#include "data/core/DataError.h"
#include "data/core/SystemError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>

namespace sorvane::app {

namespace {

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool isStrictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

QString toEditorLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QByteArray encodeScript(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    lines.replace(QChar::LineSeparator, QLatin1Char('\n'));
    lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));

    QByteArray bytes;
    bytes.reserve(2 + 2 * lines.size());
    bytes.append('\xFF').append('\xFE');
    for (const QChar c : lines) {
        const char16_t unit = c.unicode();
        bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
    }
    return bytes;
}

QString decodeScript(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE"))
        return toEditorLines(decodeWith(QStringConverter::Utf16LE, view.sliced(2)));
    if (view.startsWith("\xFE\xFF"))
        return toEditorLines(decodeWith(QStringConverter::Utf16BE, view.sliced(2)));
    if (view.startsWith("\xEF\xBB\xBF"))
        return toEditorLines(decodeWith(QStringConverter::Utf8, view.sliced(3)));
    if (isStrictUtf8(view))
        return toEditorLines(decodeWith(QStringConverter::Utf8, view));
    QStringDecoder gbk("GB18030", QStringConverter::Flag::Stateless);
    return toEditorLines(gbk.decode(view));
}

QString scriptSaveName(const QString& chosen)
{
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const QString extension = dot > slash ? chosen.mid(dot) : QString();
    if (extension.toUpper() == QLatin1String(".SQL"))
        return chosen;
    return chosen + QLatin1String(".sql");
}

void writeScriptFile(const QString& path, const QString& text)
{
    const QByteArray bytes = encodeScript(text);
    QSaveFile file(path);
    // The reason is the system's, read right after the call that failed.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw data::DataError(QStringLiteral("无法创建文件“%1”：%2").arg(path, data::fileFailureReason(file, errno)));
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw data::DataError(QStringLiteral("无法写入文件“%1”：%2").arg(path, data::fileFailureReason(file, errno)));
}

QString readScriptFile(const QString& path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw data::DataError(QStringLiteral("无法读取文件“%1”：%2").arg(path, data::fileFailureReason(file, errno)));
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw data::DataError(QStringLiteral("无法读取文件“%1”：%2").arg(path, data::fileFailureReason(file, errno)));
    return decodeScript(bytes);
}

} // namespace sorvane::app
