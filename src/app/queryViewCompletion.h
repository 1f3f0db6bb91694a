#pragma once
// Word completion's part of building a query window, and the model of its
// list.
#include <QAbstractListModel>
#include <QStringList>

#include <vector>

class TViewForm;

// Gives ListBox1 its fixed look (flat, 249 x 145, light green, 13-pixel rows)
// and routes text committed by an input method into the editor through
// SqlEditKeyPress, one character at a time, as typed characters go.
// Called once by the window's constructor, after ListBox1 and SqlEdit exist.
void setUpCompletion(TViewForm& form);

// The entries the list offers: positions in the vocabulary, not copies of
// its texts, so that offering all of a large vocabulary costs one number per
// entry. Read-only for the view.
class CompletionEntries final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Without the generic checks: the list asks for an index of every entry
    // each time it lays them out.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Takes the vocabulary the entries will come from (the list is emptied
    // when it is another one), so that the first key press finds it ready.
    void prepare(const QStringList& vocabulary);
    // The entries of `vocabulary` that begin with `word`: the ones shown
    // narrowed when `word` goes on from the word shown, else found anew.
    std::vector<qsizetype> matchesOf(const QStringList& vocabulary, const QString& word);
    // Shows the entries of `vocabulary` at `positions` (in that order), the
    // matches of `word`; the model is reset, so nothing stays selected.
    void show(const QStringList& vocabulary, const QString& word, std::vector<qsizetype> positions);
    // The entries shown, as texts.
    QStringList stringList() const;

private:
    bool sameList(const QStringList& vocabulary) const;

    QStringList vocabulary_;           // shares the vocabulary's texts
    std::vector<char16_t> firstUnits_; // of vocabulary_
    QString word_;
    std::vector<qsizetype> positions_;
};
