#pragma once
// The main window shown, its dialogs scripted, and a database loaded the way
// a user loads one: the open button, the file chosen in the open dialog.
#include "app/mainForm.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <memory>

namespace sorvane::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TmainForm>(dialogs);
        form->Terminate = [this] { ++terminated; };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override
    {
        // Whatever the test left open goes without questions.
        for (TViewForm* w : form->QueryWindows())
            w->Modified = false;
        form.reset();
    }

    void load(const QString& fixture)
    {
        dialogs.openNames.push_back(sorvane::test::fixture(fixture));
        form->ToolButton1->click();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }

    dialogs::ScriptedDialogs dialogs;
    std::unique_ptr<TmainForm> form;
    int terminated = 0; // times the window asked the program to end
};

} // namespace sorvane::test
