#pragma once
// The script file format (*.sql) and its rules, apart from any widget.
//
// Written: the byte-order mark FF FE, then the text as UTF-16 little-endian
// with its lines separated by CR LF; nothing else, no terminating zero and no
// final line break. An empty text gives the two bytes FF FE alone.
//
// Read: what the writer writes, and the other forms users keep scripts in.
// The form is told apart in this order:
//   1. a byte-order mark: FF FE is UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8;
//   2. without one, bytes that are valid UTF-8 throughout are UTF-8 (plain
//      ASCII is the same in every form, so nothing is lost there);
//   3. anything else is 8-bit text in code page 936 (GBK), decoded as
//      GB18030, its superset.
// GBK text that happens to be valid UTF-8 is rare (it needs every lead byte
// to be followed by exactly the continuation bytes UTF-8 expects), so the
// strict UTF-8 check rarely misreads a real GBK script.
#include <QByteArray>
#include <QString>

namespace sorvane::app {

// The file's bytes for an editor text. Lines may be separated by LF, CR LF,
// or the editor's paragraph/line separators (U+2029, U+2028); each becomes
// CR LF.
QByteArray encodeScript(const QString& text);

// The editor text for a file's bytes, lines separated by LF.
QString decodeScript(const QByteArray& bytes);

// The name a "save as" writes for the name chosen in the dialog: ".sql" is
// appended unless the extension (from the last dot after the last "/"),
// upper-cased, is exactly ".SQL". a -> a.sql, a.Sql stays, a.txt -> a.txt.sql.
QString scriptSaveName(const QString& chosen);

// Writes the text to path in the format above. The content goes to a
// temporary file beside the target that replaces it only once completely
// written, so a full disk or a crash never leaves a half-written script in
// place of a good one. Throws sorvane::data::DataError naming the file.
void writeScriptFile(const QString& path, const QString& text);

// Reads and decodes a script file. Throws sorvane::data::DataError naming
// the file when it cannot be read.
QString readScriptFile(const QString& path);

} // namespace sorvane::app
