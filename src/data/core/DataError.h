#pragma once
// The one exception type of the data layer. Its message is meant for the user
// (Chinese, like the rest of the interface) and names the file or the
// offending SQL text where there is one.
#include <QString>
#include <stdexcept>

namespace sorvane::data {

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace sorvane::data
