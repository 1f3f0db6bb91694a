#include "app/WheelPaging.h"

#include "app/queryView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QWidget>
#include <algorithm>

namespace {
WheelPaging* hook = nullptr; // lives exactly while a window is registered
}

WheelPaging::Registration& WheelPaging::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        if (form_)
            WheelPaging::remove(form_);
        form_ = other.form_;
        other.form_ = nullptr;
    }
    return *this;
}

WheelPaging::Registration::~Registration()
{
    if (form_)
        WheelPaging::remove(form_);
}

WheelPaging::Registration WheelPaging::install(TViewForm* form)
{
    if (!hook) {
        hook = new WheelPaging;
        QCoreApplication::instance()->installEventFilter(hook);
    }
    hook->forms_.push_back(form);
    return Registration(form);
}

bool WheelPaging::installed() { return hook != nullptr; }

void WheelPaging::remove(TViewForm* form)
{
    if (!hook)
        return;
    auto& forms = hook->forms_;
    forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
    if (forms.empty()) {
        // Off the application at once; freed later, as this may run inside
        // the hook's own event filter.
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(hook);
        hook->deleteLater();
        hook = nullptr;
    }
}

bool WheelPaging::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    // File dialogs are the system's own dialogs in spirit: their lists keep
    // the wheel, as they would outside the program.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && qobject_cast<QFileDialog*>(widget->window()))
        return false;
    bool handled = false;
    // Go over a copy and look each window up again: a window freed while the
    // event is handled must not be reached, nor this hook once it is gone.
    const std::vector<TViewForm*> forms = forms_;
    for (TViewForm* form : forms) {
        if (!hook || std::find(hook->forms_.begin(), hook->forms_.end(), form) == hook->forms_.end())
            continue;
        form->AppMessage(event, handled);
    }
    return handled;
}
