#include "dialogs/Dialogs.h"

#include "dialogs/WaitCursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace sorvane::dialogs {

namespace {

// Boxes without a parent stand centred on the screen; once one closes, the
// window that was active before gets the keyboard back, also where no window
// manager hands it back (its shortcuts, F5 among them, work again at once).
class KeepActiveWindow {
public:
    KeepActiveWindow() : window_(QApplication::activeWindow()) {}
    ~KeepActiveWindow()
    {
        // The QPointer turns null if the window is destroyed while the dialog is open, so a dead
        // window is not activated.
        if (window_)
            window_->activateWindow();
    }
    KeepActiveWindow(const KeepActiveWindow&) = delete;
    KeepActiveWindow& operator=(const KeepActiveWindow&) = delete;

private:
    WaitCursorPause pause_; // the ordinary cursor over a box that comes up during a wait
    QPointer<QWidget> window_;
};

// A box is never narrower than its title needs: a spacer across the box's
// grid holds it open.
void fitTitle(QMessageBox& box)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const int wanted = boxWidthForTitle(QFontMetrics(font).horizontalAdvance(box.windowTitle()));
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// A message with one OK button, under the program's title.
void tell(QMessageBox::Icon icon, const QString& text, QWidget* parent)
{
    const KeepActiveWindow keep;
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    fitTitle(box);
    box.exec();
}

} // namespace

int boxWidthForTitle(int titleTextWidth) { return std::max(0, titleTextWidth) + TitleBarAllowance; }

QString applicationTitleFor(const QString& programPath)
{
    QString base = QFileInfo(programPath).completeBaseName();
    if (base.isEmpty())
        return base;
    return base.left(1) + base.mid(1).toLower();
}

QString applicationTitle() { return applicationTitleFor(QCoreApplication::applicationFilePath()); }

QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        const QString joined = patterns.join(QLatin1Char(' '));
        if (text.endsWith(QLatin1Char('(') + joined + QLatin1Char(')')))
            out << text;
        else
            out << text + QStringLiteral(" (") + joined + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void QtDialogs::information(const QString& text) { tell(QMessageBox::NoIcon, text, parent_); }

void QtDialogs::error(const QString& text) { tell(QMessageBox::Critical, text, parent_); }

void QtDialogs::warning(const QString& text) { tell(QMessageBox::Warning, text, parent_); }

Answer QtDialogs::confirm(const QString& text)
{
    const KeepActiveWindow keep;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton, parent_);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    fitTitle(box);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

std::optional<QString> QtDialogs::openFileName(const QString& filter, const QString& initialName)
{
    const KeepActiveWindow keep;
    QFileDialog dialog(parent_, QString(), QString(), qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // the chosen name need not exist
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    // An accepted dialog without a selected file is treated as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::saveFileName(const QString& filter, const QString& proposedName)
{
    const KeepActiveWindow keep;
    QFileDialog dialog(parent_, QString(), QString(), qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Callers that must keep an existing file have to check for it themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(QString());
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

int QtDialogs::exec(QDialog& dialog)
{
    const KeepActiveWindow keep;
    return dialog.exec();
}

Dialogs& defaultDialogs()
{
    // Built on the first call, without a parent, and shared by all callers from then on.
    static QtDialogs dialogs;
    return dialogs;
}

} // namespace sorvane::dialogs
