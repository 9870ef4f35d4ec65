#pragma once
// The error kinds of the system. Each carries the exact message text users and logs see.
#include <stdexcept>
#include <string>

#include <QString>

namespace tvn {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    explicit Error(const std::string &message) : std::runtime_error(message), m_message(QString::fromStdString(message))
    {
    }
    explicit Error(const char *message) : Error(std::string(message)) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

#define TVN_DECLARE_ERROR(Name)                                                                                        \
    class Name : public Error {                                                                                        \
    public:                                                                                                            \
        using Error::Error;                                                                                            \
    };

TVN_DECLARE_ERROR(ValueError)
TVN_DECLARE_ERROR(KeyError)
TVN_DECLARE_ERROR(IndexError)
TVN_DECLARE_ERROR(TypeError)
TVN_DECLARE_ERROR(IOError)
TVN_DECLARE_ERROR(FormatError)  // a file whose content is not what its format promises

#undef TVN_DECLARE_ERROR

}  // namespace tvn
