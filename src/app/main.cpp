// Program start: the application object, the main window, the event loop.
#include "app/QtTranslations.h"
#include "app/mainForm.h"

#include "dialogs/Dialogs.h"

#include <QApplication>

TmainForm* mainForm = nullptr; // the one main window

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    sorvane::app::installQtTranslations(app);
    sorvane::dialogs::QtDialogs dialogs; // boxes centred on the screen
    TmainForm form(dialogs);
    mainForm = &form;
    form.show();
    const int rc = app.exec();
    mainForm = nullptr;
    return rc;
}
