#pragma once
// A Dialogs for tests: records every box and answers from queues that the
// test fills. An unexpected question fails loudly instead of blocking.
#include "dialogs/Dialogs.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <stdexcept>

namespace sorvane::dialogs {

class ScriptedDialogs final : public Dialogs {
public:
    QStringList informations;  // texts of information boxes, in order
    QStringList errors;        // texts of error boxes, in order
    QStringList warnings;      // texts of warning boxes, in order
    QStringList confirmations; // texts of questions, in order
    QStringList fileFilters;   // filter of each file dialog, in order
    QStringList proposedNames; // initial/proposed name of each file dialog
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> openNames;
    std::deque<std::optional<QString>> saveNames;
    // Runs instead of a modal loop; returns the dialog's result.
    std::function<int(QDialog&)> onExec = [](QDialog&) { return int(QDialog::Accepted); };
    QStringList executedDialogs; // window titles of the forms shown modally

    void information(const QString& text) override { informations << text; }
    void error(const QString& text) override { errors << text; }
    void warning(const QString& text) override { warnings << text; }
    Answer confirm(const QString& text) override
    {
        confirmations << text;
        if (answers.empty())
            throw std::logic_error("unexpected question: " + text.toStdString());
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> openFileName(const QString& filter, const QString& initialName) override
    {
        fileFilters << filter;
        proposedNames << initialName;
        if (openNames.empty())
            throw std::logic_error("unexpected open dialog");
        auto n = openNames.front();
        openNames.pop_front();
        return n;
    }
    std::optional<QString> saveFileName(const QString& filter, const QString& proposedName) override
    {
        fileFilters << filter;
        proposedNames << proposedName;
        if (saveNames.empty())
            throw std::logic_error("unexpected save dialog");
        auto n = saveNames.front();
        saveNames.pop_front();
        return n;
    }
    int exec(QDialog& dialog) override
    {
        executedDialogs << dialog.windowTitle();
        return onExec(dialog);
    }
};

} // namespace sorvane::dialogs
