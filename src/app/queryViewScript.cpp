// Script files and closing of the query window.
#include "app/queryView.h"

#include "app/rules/PathText.h"
#include "app/rules/ScriptFile.h"
#include "data/core/DataError.h"
#include "dialogs/Dialogs.h"
#include "wire/JetHeader.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Whether the file at path begins as an Access database does.
bool isDatabaseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(qint64(sorvane::wire::kJetHeaderBytes));
    return sorvane::wire::parseJetHeader(reinterpret_cast<const unsigned char*>(head.constData()),
                                         std::size_t(head.size()))
        .has_value();
}

const QString kSaveFilter = QStringLiteral("SQL脚本文件(*.sql)|*.sql|AllFiles(*.*)|*.*");
const QString kSaveQuestion = QStringLiteral("是否保存当前文件的更改");

} // namespace

void TViewForm::Save()
{
    if (HasFile) {
        WriteSqlFile(FileName);
        Modified = false;
        return;
    }
    SaveAs();
}

void TViewForm::SaveAs()
{
    SaveDialog1.Filter = kSaveFilter;
    SaveDialog1.FileName = FileName;
    const std::optional<QString> chosen = dialogs().saveFileName(SaveDialog1.Filter, SaveDialog1.FileName);
    if (!chosen)
        return;
    const QString name = sorvane::app::scriptSaveName(*chosen);
    WriteSqlFile(name);
    // Only after the file is written: a failure leaves name and flags alone.
    FileName = name;
    HasFile = true;
    Modified = false;
}

void TViewForm::WriteSqlFile(const QString& path)
{
    // A database opened as a script (with "All Files") shows as text; saving
    // it would replace the database with that text.
    if (isDatabaseFile(path))
        throw sorvane::data::DataError(
            QStringLiteral("文件“%1”是 Access 数据库，不能用脚本覆盖它；文件未被修改").arg(path));
    sorvane::app::writeScriptFile(path, EditorText());
}

void TViewForm::SqlEditChange() { Modified = true; }

void TViewForm::FormCloseQuery(bool& canClose) { canClose = true; }

void TViewForm::FormClose(TCloseAction& action)
{
    if (!Modified) {
        action = TCloseAction::Free;
        return;
    }
    switch (dialogs().confirm(kSaveQuestion)) {
    case sorvane::dialogs::Answer::Yes:
        // Stays open should Save throw; and when the user cancels the save
        // dialog the text they asked to keep is still unsaved, so the window
        // stays open with it rather than being freed.
        action = TCloseAction::None;
        Save();
        if (!Modified)
            action = TCloseAction::Free;
        return;
    case sorvane::dialogs::Answer::No: action = TCloseAction::Free; return;
    case sorvane::dialogs::Answer::Cancel: action = TCloseAction::None; return;
    }
}

bool TViewForm::ReadSqlFile(const QString& path)
{
    // A window name such as 无标题3 is never a file, even when one of that
    // name lies in the current directory: only a name with a folder part is.
    if (directoryPart(path).isEmpty() || !QFileInfo(path).isFile())
        return false;
    const QString text = sorvane::app::readScriptFile(path);
    SqlEdit->setPlainText(text);
    // Setting the text raised the change notification; a file just read is
    // not a change.
    HasFile = true;
    Modified = false;
    return true;
}
