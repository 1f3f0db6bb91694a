#pragma once
// The one application-wide wheel hook of the query windows. Each window
// registers itself while it lives; the hook offers every wheel event to the
// registered windows and exists only while at least one is registered, so the
// wheel works normally again once the last query window is gone and the hook
// can never reach a freed window.
#include <QObject>
#include <vector>

class TViewForm;

class WheelPaging : public QObject {
    Q_OBJECT
public:
    // Unregisters its window when destroyed (also when a constructor throws).
    class Registration {
    public:
        Registration() = default;
        explicit Registration(TViewForm* form) : form_(form) {}
        Registration(Registration&& other) noexcept : form_(other.form_) { other.form_ = nullptr; }
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        TViewForm* form_ = nullptr;
    };

    static Registration install(TViewForm* form);
    static bool installed(); // whether the hook is on the application now

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void remove(TViewForm* form);
    std::vector<TViewForm*> forms_;
};
