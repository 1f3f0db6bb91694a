// Word completion in the query window's editor: the handlers that follow the
// typed word and the list that offers the vocabulary's matching entries.
// The rules themselves live in Completion.h; this file only wires them to the
// editor and the list.
//
// A "line" here is one row of the editor as it is shown: a long paragraph
// wrapped at the editor's right edge gives several lines, and the caret's
// line, reading a line and replacing a line all count rows that way.
#include "app/queryViewCompletion.h"

#include "app/ConnectionInfo.h"
#include "app/queryView.h"
#include "app/rules/Completion.h"

#include <QInputMethodEvent>
#include <QListView>
#include <QPlainTextDocumentLayout>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

// One wrapped row of the editor: its index from the first row of the text,
// where its text starts in the document and how long it is (UTF-16 units,
// line break excluded), and the caret's column in it (characters).
struct EditorRow {
    int line = 0;
    int start = 0;
    int length = 0;
    int column = 0;
};

QTextLayout* laidOut(const QTextDocument* document, const QTextBlock& block)
{
    // Blocks far below the visible part may not be laid out yet.
    if (auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout()))
        layout->ensureBlockLayout(block);
    return block.layout();
}

// The row that holds the end of the selection.
EditorRow caretRow(const QPlainTextEdit& edit)
{
    const QTextDocument* document = edit.document();
    const int position = edit.textCursor().selectionEnd();
    const QTextBlock caretBlock = document->findBlock(position);

    EditorRow row;
    for (QTextBlock block = document->begin(); block.isValid() && block != caretBlock; block = block.next()) {
        const QTextLayout* layout = laidOut(document, block);
        row.line += layout ? std::max(1, layout->lineCount()) : 1;
    }

    const QString text = caretBlock.text();
    const int inBlock = position - caretBlock.position();
    int rowStart = 0;
    int rowLength = int(text.size());
    if (QTextLayout* layout = laidOut(document, caretBlock); layout && layout->lineCount() > 0) {
        QTextLine textLine = layout->lineForTextPosition(inBlock);
        if (!textLine.isValid())
            textLine = layout->lineAt(layout->lineCount() - 1);
        row.line += textLine.lineNumber();
        rowStart = textLine.textStart();
        rowLength = textLine.textLength();
    }
    // A soft line break (Shift+Enter) ends its row like a paragraph's end does.
    rowLength = std::min(rowLength, int(text.size()) - rowStart);
    if (rowLength > 0 && text[rowStart + rowLength - 1] == QChar::LineSeparator)
        --rowLength;

    row.start = caretBlock.position() + rowStart;
    row.length = rowLength;
    row.column = int(sorvane::completion::characterCount(
        QStringView(text).mid(rowStart, std::max(0, std::min(inBlock, rowStart + rowLength) - rowStart))));
    return row;
}

QString rowText(const QPlainTextEdit& edit, const EditorRow& row)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(row.start);
    cursor.setPosition(row.start + row.length, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Selects the row's text without its line break and replaces it, leaving the
// caret just after the new text.
void replaceRow(QPlainTextEdit& edit, const EditorRow& row, const QString& text)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(row.start);
    cursor.setPosition(row.start + row.length, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    edit.setTextCursor(cursor);
}

// Every row 13 pixels high, without asking each of possibly many entries.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

// Text that an input method commits reaches the editor as one event and no
// key press; its characters go to the word one by one, as typed ones do.
class InputMethodCommits final : public QObject {
public:
    InputMethodCommits(TViewForm& form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod) {
            const QString committed = static_cast<QInputMethodEvent*>(event)->commitString();
            for (QChar c : committed)
                form_.SqlEditKeyPress(c);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TViewForm& form_;
};

} // namespace

QModelIndex CompletionEntries::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= int(positions_.size()))
        return {};
    return createIndex(row, 0);
}

int CompletionEntries::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(positions_.size());
}

QVariant CompletionEntries::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(positions_.size()) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return vocabulary_.at(positions_[std::size_t(index.row())]);
}

bool CompletionEntries::sameList(const QStringList& vocabulary) const
{
    // An assignment or a change gives the vocabulary another list of texts.
    return vocabulary.constData() == vocabulary_.constData() && vocabulary.size() == vocabulary_.size();
}

void CompletionEntries::prepare(const QStringList& vocabulary)
{
    if (sameList(vocabulary))
        return;
    beginResetModel();
    vocabulary_ = vocabulary;
    firstUnits_ = sorvane::completion::firstUnits(vocabulary);
    word_.clear();
    positions_.clear();
    endResetModel();
}

std::vector<qsizetype> CompletionEntries::matchesOf(const QStringList& vocabulary, const QString& word)
{
    using namespace sorvane::completion;
    prepare(vocabulary);
    if (!word_.isEmpty() && word.size() > word_.size() && word.startsWith(word_)) {
        std::vector<qsizetype> narrowed = positions_;
        narrowMatches(vocabulary, word, narrowed);
        return narrowed;
    }
    return matchPositions(vocabulary, word, &firstUnits_);
}

void CompletionEntries::show(const QStringList& vocabulary, const QString& word, std::vector<qsizetype> positions)
{
    prepare(vocabulary);
    beginResetModel();
    word_ = word;
    positions_ = std::move(positions);
    endResetModel();
}

QStringList CompletionEntries::stringList() const
{
    QStringList out;
    out.reserve(qsizetype(positions_.size()));
    for (qsizetype i : positions_)
        out.append(vocabulary_.at(i));
    return out;
}

void setUpCompletion(TViewForm& form)
{
    QListView& list = *form.ListBox1;
    list.setModel(new CompletionEntries(&list));
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setFixedSize(249, 145);
    list.setFrameShape(QFrame::Box);
    list.setFrameShadow(QFrame::Plain);
    list.setLineWidth(1);
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, QColor(192, 220, 192));
    list.setPalette(palette);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setUniformItemSizes(true);
    list.setItemDelegate(new FixedRowDelegate(&list));
    form.SqlEdit->installEventFilter(new InputMethodCommits(form, form.SqlEdit));
}

void TViewForm::SqlEditKeyPress(QChar& key)
{
    // Here the Delete key carries DEL (127) as its text; it deletes and
    // types nothing, so like the arrow keys it leaves the word alone.
    if (key.unicode() == 127)
        return;
    CompletionWord = sorvane::completion::nextWord(CompletionWord, QString(key));
    UpdateCompletionList();
}

void TViewForm::SqlEditKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    if (ListBox1->isHidden())
        return;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        ListBox1->setFocus(Qt::OtherFocusReason);
        ListBox1->selectionModel()->setCurrentIndex(CompletionItems->index(0), QItemSelectionModel::ClearAndSelect);
        key = 0;
    } else if (key == Qt::Key_Escape) {
        ListBox1->hide();
    }
}

void TViewForm::SqlEditMouseDown() { ListBox1->hide(); }

void TViewForm::ListBox1KeyPress(QChar& key)
{
    if (key.unicode() == sorvane::completion::CarriageReturn || key.unicode() == sorvane::completion::Space)
        InsertCompletion();
}

void TViewForm::ListBox1KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    if (key == Qt::Key_Escape) {
        ListBox1->hide();
        SqlEdit->setFocus(Qt::OtherFocusReason);
    }
}

void TViewForm::ListBox1DblClick() { InsertCompletion(); }

void TViewForm::UpdateCompletionList()
{
    if (CompletionWord.isEmpty()) {
        ListBox1->hide();
        return;
    }
    const QStringList& vocabulary = ConnectionInfo->WordList;
    std::vector<qsizetype> found = CompletionItems->matchesOf(vocabulary, CompletionWord);
    const bool none = found.empty();

    // Emptying and refilling in one step: the model is reset, so no entry
    // is selected afterwards.
    CompletionItems->show(vocabulary, CompletionWord, std::move(found));

    if (none) {
        ListBox1->hide();
        return;
    }
    const EditorRow row = caretRow(*SqlEdit);
    ListBox1->move(sorvane::completion::listPosition(row.column, row.line));
    ListBox1->raise();
    ListBox1->show();
}

void TViewForm::InsertCompletion()
{
    ListBox1->hide();
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    SqlEdit->setFocus(Qt::OtherFocusReason);
    if (selected.isEmpty())
        return;
    const QString entry = selected.first().data(Qt::DisplayRole).toString();

    const EditorRow row = caretRow(*SqlEdit);
    replaceRow(*SqlEdit, row, sorvane::completion::replacedLine(rowText(*SqlEdit, row), CompletionWord, entry));
    CompletionWord.clear();
}
